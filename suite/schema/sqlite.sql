-- The suite's "trade" catalog on SQLite.
--
-- Types: identity keys are INTEGER PRIMARY KEY AUTOINCREMENT (a key is never
-- reused, as on the suite's server); texts VARCHAR(n), whose length a CHECK
-- enforces (SQLite does not enforce n itself);
-- floating point REAL; yes/no BOOLEAN holding 0/1 (Qt reports it as bool);
-- date-times TIMESTAMP holding ISO text ("2026-02-14T09:30:00.000", dates
-- "2026-02-14"); pictures BLOB (JPEG bytes).
-- Yes/no columns compare with 0/1 or TRUE/FALSE alike.
-- Keep the table and column list in step with postgresql.sql.

-- ---- inquiry sheets (document type 9) ----

CREATE TABLE Pellor (
    Pellor          INTEGER PRIMARY KEY AUTOINCREMENT,
    QuoteNo         VARCHAR(50) NOT NULL CHECK (length(QuoteNo) <= 50),
    QuoteDate       TIMESTAMP,
    Code            VARCHAR(50) CHECK (length(Code) <= 50),
    Nfirm           INTEGER,
    Contacter       VARCHAR(30) CHECK (length(Contacter) <= 30),
    Terms           VARCHAR(50) CHECK (length(Terms) <= 50),
    Currency        VARCHAR(50) CHECK (length(Currency) <= 50),
    Port            VARCHAR(50) CHECK (length(Port) <= 50),
    ToPort          VARCHAR(50) CHECK (length(ToPort) <= 50),
    PayTerms        VARCHAR(255) CHECK (length(PayTerms) <= 255),
    Delivery        VARCHAR(200) CHECK (length(Delivery) <= 200),
    Validity        VARCHAR(100) CHECK (length(Validity) <= 100),
    Summary         VARCHAR(100) CHECK (length(Summary) <= 100),
    GoodsName       VARCHAR(250) CHECK (length(GoodsName) <= 250),
    Packings        TEXT,
    Qualitys        TEXT,
    Remark          TEXT,
    Replied         BOOLEAN NOT NULL DEFAULT 0,
    Projector       VARCHAR(50) CHECK (length(Projector) <= 50),
    LenUnit         VARCHAR(50) CHECK (length(LenUnit) <= 50),
    WgtUnit         VARCHAR(50) CHECK (length(WgtUnit) <= 50),
    PackWgtUnit     VARCHAR(50) CHECK (length(PackWgtUnit) <= 50),
    VolUnit         VARCHAR(50) CHECK (length(VolUnit) <= 50),
    Users           INTEGER,
    CurrentTime     TIMESTAMP,
    Updater         VARCHAR(50) CHECK (length(Updater) <= 50),
    LastUpdateTime  TIMESTAMP,
    Locked          BOOLEAN NOT NULL DEFAULT 0,
    Deleted         BOOLEAN NOT NULL DEFAULT 0
);
-- Sheet numbers are unique without regard to case.
CREATE UNIQUE INDEX ixPellorQuoteNo ON Pellor (QuoteNo COLLATE NOCASE);
CREATE INDEX ixPellorUsers ON Pellor (Users);
CREATE INDEX ixPellorNfirm ON Pellor (Nfirm);
-- The inquiry date by key without the row: the price history reads it for every
-- earlier line of a goods number.
CREATE INDEX ixPellorQuoteDate ON Pellor (Pellor, QuoteDate);

CREATE TABLE PellorGoods (
    PLGoods         VARCHAR(38) NOT NULL PRIMARY KEY CHECK (length(PLGoods) <= 38),
    Pellor          INTEGER NOT NULL,
    IndexNo         INTEGER,
    Goods           INTEGER,
    GoodsNo         VARCHAR(50) CHECK (length(GoodsNo) <= 50),
    NGoodsNo        VARCHAR(50) CHECK (length(NGoodsNo) <= 50),
    FGoodsNo        VARCHAR(50) CHECK (length(FGoodsNo) <= 50),
    GoodsCName      VARCHAR(250) CHECK (length(GoodsCName) <= 250),
    GoodsEName      VARCHAR(250) CHECK (length(GoodsEName) <= 250),
    UnitCost        REAL,
    Quantity        REAL,
    MinQuantity     REAL,
    Unit            VARCHAR(50) CHECK (length(Unit) <= 50),
    SetQty          VARCHAR(20) CHECK (length(SetQty) <= 20),
    Measure         VARCHAR(255) CHECK (length(Measure) <= 255),
    Material        VARCHAR(50) CHECK (length(Material) <= 50),
    GoodsMat        VARCHAR(50) CHECK (length(GoodsMat) <= 50),
    Color           VARCHAR(250) CHECK (length(Color) <= 250),
    GoodsL          REAL,
    GoodsW          REAL,
    GoodsH          REAL,
    GoodsNet        REAL,
    InnerMat        VARCHAR(50) CHECK (length(InnerMat) <= 50),
    InnerQty        INTEGER,
    InnerL          REAL,
    InnerW          REAL,
    InnerH          REAL,
    MiddleMat       VARCHAR(50) CHECK (length(MiddleMat) <= 50),
    MiddleQty       INTEGER,
    OutterMat       VARCHAR(50) CHECK (length(OutterMat) <= 50),
    OutterQty       INTEGER,
    PackL           REAL,
    PackW           REAL,
    PackH           REAL,
    PackNet         REAL,
    PackGross       REAL,
    PackVolume      REAL,
    Package         VARCHAR(250) CHECK (length(Package) <= 250),
    Remark          VARCHAR(255) CHECK (length(Remark) <= 255),
    NullField1      VARCHAR(50) CHECK (length(NullField1) <= 50),
    NullField2      VARCHAR(50) CHECK (length(NullField2) <= 50),
    NullField3      VARCHAR(200) CHECK (length(NullField3) <= 200),
    NullField4      VARCHAR(50) CHECK (length(NullField4) <= 50),
    Sampled         BOOLEAN DEFAULT 0,
    Picture         BLOB
);
CREATE INDEX ixPellorGoodsPellor ON PellorGoods (Pellor, IndexNo);
-- The lines of a goods number with what the price history needs of them, so that
-- it is read from the index alone.
CREATE INDEX ixPellorGoodsGoodsNo ON PellorGoods (GoodsNo, Pellor, UnitCost, IndexNo, PLGoods);

-- Files linked to documents of any type (only the path is kept).
CREATE TABLE FILELIST (
    FileID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Document        INTEGER NOT NULL,
    Rec_id          INTEGER NOT NULL,
    FileName        VARCHAR(255) CHECK (length(FileName) <= 255)
);
CREATE INDEX ixFileListDocument ON FILELIST (Document, Rec_id);

-- Saves and deletions of sheets as the workstations that made them announce
-- them (in the same transaction), so that a window on another workstation can
-- say who changed the sheet it shows and when. Rows older than a day go.
CREATE TABLE PellorNotice (
    NoticeID        INTEGER PRIMARY KEY AUTOINCREMENT,
    Pellor          INTEGER NOT NULL,
    Kind            VARCHAR(10) CHECK (length(Kind) <= 10),
    UserName        VARCHAR(50) CHECK (length(UserName) <= 50),
    NoticeTime      TIMESTAMP,
    Origin          VARCHAR(38) CHECK (length(Origin) <= 38)
);

-- System-wide defaults of new inquiry sheets (one row).
CREATE TABLE PellorCfg (
    fID             VARCHAR(38) NOT NULL PRIMARY KEY CHECK (length(fID) <= 38),
    Currency        VARCHAR(50) CHECK (length(Currency) <= 50),
    LenUnit         VARCHAR(50) CHECK (length(LenUnit) <= 50),
    VolUnit         VARCHAR(50) CHECK (length(VolUnit) <= 50),
    WgtUnit         VARCHAR(50) CHECK (length(WgtUnit) <= 50),
    PackWgtUnit     VARCHAR(50) CHECK (length(PackWgtUnit) <= 50),
    FromPort        VARCHAR(50) CHECK (length(FromPort) <= 50),
    Terms           VARCHAR(50) CHECK (length(Terms) <= 50),
    PayTerms        VARCHAR(255) CHECK (length(PayTerms) <= 255),
    Updater         VARCHAR(50) CHECK (length(Updater) <= 50),
    LastUpdateTime  TIMESTAMP
);

-- ---- users and rights ----

CREATE TABLE Sections (
    Sections        INTEGER PRIMARY KEY AUTOINCREMENT,
    Name            VARCHAR(50) CHECK (length(Name) <= 50)
);

CREATE TABLE Users (
    Users           INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName        VARCHAR(50) NOT NULL CHECK (length(UserName) <= 50),
    IsSuper         BOOLEAN NOT NULL DEFAULT 0,
    UserGroup       VARCHAR(50) CHECK (length(UserGroup) <= 50),
    Sections        INTEGER
);
CREATE UNIQUE INDEX ixUsersUserName ON Users (UserName);

-- Module-level rights: right Rights on document type Document when Flag is set.
CREATE TABLE UsersRights (
    Users           INTEGER NOT NULL,
    Document        INTEGER NOT NULL,
    Rights          INTEGER NOT NULL,
    Flag            BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY (Users, Document, Rights)
);

-- Per-document rights: right Rights on document DocumentID of type Document.
CREATE TABLE DocumentAURights (
    Document        INTEGER NOT NULL,
    DocumentID      INTEGER NOT NULL,
    Users           INTEGER NOT NULL,
    Rights          INTEGER NOT NULL,
    Flag            BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY (Document, DocumentID, Users, Rights)
);
-- The list filter asks for the documents of one user, type and right.
CREATE INDEX ixDocumentAURightsUsers ON DocumentAURights (Users, Document, Rights, DocumentID);

-- System switches (101 permanent deletion, 108 categories per user, 111 picture
-- processing, 115 goods-number prefix, 1001-1003 picture width/height/quality).
CREATE TABLE Alert (
    Code            INTEGER NOT NULL PRIMARY KEY,
    Alert           BOOLEAN NOT NULL DEFAULT 0,
    Name            VARCHAR(100) CHECK (length(Name) <= 100),
    BeforeDays      INTEGER
);

-- ---- master data ----

CREATE TABLE Unit (
    Unit            INTEGER PRIMARY KEY AUTOINCREMENT,
    CName           VARCHAR(50) CHECK (length(CName) <= 50),
    EName           VARCHAR(50) CHECK (length(EName) <= 50),
    Usys            INTEGER NOT NULL DEFAULT 0,
    -- 1 weight, 2 volume, 3 length, 4 count (the unit picker's kinds)
    UnitKind        INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Color (
    Color           INTEGER PRIMARY KEY AUTOINCREMENT,
    Name            VARCHAR(250) CHECK (length(Name) <= 250),
    EName           VARCHAR(100) CHECK (length(EName) <= 100)
);

CREATE TABLE Material (
    Material        INTEGER PRIMARY KEY AUTOINCREMENT,
    CName           VARCHAR(50) CHECK (length(CName) <= 50),
    EName           VARCHAR(100) CHECK (length(EName) <= 100)
);

CREATE TABLE PackMaterial (
    PackMaterial    INTEGER PRIMARY KEY AUTOINCREMENT,
    CName           VARCHAR(50) CHECK (length(CName) <= 50),
    EName           VARCHAR(100) CHECK (length(EName) <= 100)
);

-- Suppliers (factories).
CREATE TABLE Nfirm (
    Nfirm           INTEGER PRIMARY KEY AUTOINCREMENT,
    Cabb            VARCHAR(50) CHECK (length(Cabb) <= 50),
    Code            VARCHAR(50) CHECK (length(Code) <= 50),
    Name            VARCHAR(200) CHECK (length(Name) <= 200),
    Contacter       VARCHAR(30) CHECK (length(Contacter) <= 30),
    PayTerms        VARCHAR(255) CHECK (length(PayTerms) <= 255),
    Tel             VARCHAR(50) CHECK (length(Tel) <= 50),
    Fax             VARCHAR(50) CHECK (length(Fax) <= 50),
    Address         VARCHAR(200) CHECK (length(Address) <= 200),
    City            VARCHAR(50) CHECK (length(City) <= 50)
);

-- Contact persons of suppliers.
CREATE TABLE NFirmMan (
    NFirmMan        INTEGER PRIMARY KEY AUTOINCREMENT,
    NFirm           INTEGER NOT NULL,
    Contacter       VARCHAR(30) CHECK (length(Contacter) <= 30),
    Position        VARCHAR(50) CHECK (length(Position) <= 50),
    Tel             VARCHAR(50) CHECK (length(Tel) <= 50)
);
CREATE INDEX ixNFirmManNFirm ON NFirmMan (NFirm);

-- Customers.
CREATE TABLE Ffirm (
    Ffirm           INTEGER PRIMARY KEY AUTOINCREMENT,
    Abbr            VARCHAR(50) CHECK (length(Abbr) <= 50),
    Name            VARCHAR(200) CHECK (length(Name) <= 200),
    Country         VARCHAR(50) CHECK (length(Country) <= 50)
);

-- Goods categories: Code is hierarchical, two characters per level.
CREATE TABLE Kinds (
    Kinds           INTEGER PRIMARY KEY AUTOINCREMENT,
    Code            VARCHAR(50) NOT NULL CHECK (length(Code) <= 50),
    CName           VARCHAR(30) CHECK (length(CName) <= 30),
    EName           VARCHAR(50) CHECK (length(EName) <= 50)
);
CREATE INDEX ixKindsCode ON Kinds (Code);

-- Categories a user may see when switch 108 is on.
CREATE TABLE KindsForUser (
    Kinds           INTEGER NOT NULL,
    Users           INTEGER NOT NULL,
    Valid           BOOLEAN NOT NULL DEFAULT 0,
    PRIMARY KEY (Kinds, Users)
);
CREATE INDEX ixKindsForUserUsers ON KindsForUser (Users);

-- The goods master. Unit, Color, Material and the four packing materials are keys.
CREATE TABLE Goods (
    Goods           INTEGER PRIMARY KEY AUTOINCREMENT,
    GoodsNo         VARCHAR(50) CHECK (length(GoodsNo) <= 50),
    NGoodsNo        VARCHAR(50) CHECK (length(NGoodsNo) <= 50),
    FGoodsNo        VARCHAR(50) CHECK (length(FGoodsNo) <= 50),
    GoodsCName      VARCHAR(250) CHECK (length(GoodsCName) <= 250),
    GoodsEName      VARCHAR(250) CHECK (length(GoodsEName) <= 250),
    UnitCost        REAL,
    GoodsL          REAL,
    GoodsW          REAL,
    GoodsH          REAL,
    GoodsNet        REAL,
    InnerL          REAL,
    InnerW          REAL,
    InnerH          REAL,
    PackL           REAL,
    PackW           REAL,
    PackH           REAL,
    PackNet         REAL,
    PackGross       REAL,
    PackVolume      REAL,
    Package         VARCHAR(250) CHECK (length(Package) <= 250),
    InnerQty        INTEGER,
    MiddleQty       INTEGER,
    OutterQty       INTEGER,
    SetQty          VARCHAR(20) CHECK (length(SetQty) <= 20),
    MinQty          REAL,
    Measure         VARCHAR(255) CHECK (length(Measure) <= 255),
    NullField1      VARCHAR(50) CHECK (length(NullField1) <= 50),
    NullField2      VARCHAR(50) CHECK (length(NullField2) <= 50),
    NullField3      VARCHAR(200) CHECK (length(NullField3) <= 200),
    NullField4      VARCHAR(50) CHECK (length(NullField4) <= 50),
    Remark          VARCHAR(255) CHECK (length(Remark) <= 255),
    Unit            INTEGER,
    Color           INTEGER,
    Material        INTEGER,
    GoodsMat        INTEGER,
    InnerMat        INTEGER,
    MiddleMat       INTEGER,
    OutterMat       INTEGER,
    Nfirm           INTEGER,
    Kinds           INTEGER,
    Picture         BLOB
);
CREATE INDEX ixGoodsGoodsNo ON Goods (GoodsNo);
-- The goods lines find goods by number in any letter case.
CREATE INDEX ixGoodsGoodsNoUpper ON Goods (UPPER(GoodsNo));
CREATE INDEX ixGoodsNfirm ON Goods (Nfirm);
CREATE INDEX ixGoodsKinds ON Goods (Kinds);

-- Further pictures of a goods (its gallery).
CREATE TABLE GoodsImage (
    GoodsImage      INTEGER PRIMARY KEY AUTOINCREMENT,
    GOODS           INTEGER NOT NULL,
    SUMMARY         VARCHAR(100) CHECK (length(SUMMARY) <= 100),
    PICTURE         BLOB
);
CREATE INDEX ixGoodsImageGoods ON GoodsImage (GOODS);

-- Prices recorded per supplier and goods.
CREATE TABLE GNfirm (
    GNfirm          INTEGER PRIMARY KEY AUTOINCREMENT,
    Goods           INTEGER NOT NULL,
    Nfirm           INTEGER NOT NULL,
    UnitCost        REAL,
    MinQty          REAL,
    CDate           TIMESTAMP,
    Remark          VARCHAR(200) CHECK (length(Remark) <= 200)
);
CREATE INDEX ixGNfirmGoods ON GNfirm (Goods, UnitCost, CDate);

-- ---- other documents of the suite ----

-- Purchase orders.
CREATE TABLE Purchase (
    Purchase        INTEGER PRIMARY KEY AUTOINCREMENT,
    PurchaseNo      VARCHAR(30) NOT NULL CHECK (length(PurchaseNo) <= 30),
    Nfirm           INTEGER,
    PurchaseDate    TIMESTAMP,
    Users           INTEGER,
    Deleted         BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE PurchaseGoods (
    PurchaseGoods   INTEGER PRIMARY KEY AUTOINCREMENT,
    Purchase        INTEGER NOT NULL,
    IndexNo         INTEGER,
    Goods           INTEGER,
    GoodsNo         VARCHAR(50) CHECK (length(GoodsNo) <= 50),
    UnitCost        REAL,
    Quantity        REAL
);
CREATE INDEX ixPurchaseGoodsPurchase ON PurchaseGoods (Purchase);
CREATE INDEX ixPurchaseGoodsGoodsNo ON PurchaseGoods (GoodsNo, Purchase, UnitCost, PurchaseGoods);
CREATE INDEX ixPurchaseDate ON Purchase (Purchase, Deleted, PurchaseDate);

-- Export quotations (document type 2) and their goods. Unit, Color, Material and
-- the packing materials of a line are keys of the lookup tables.
CREATE TABLE EQuote (
    EQuote          INTEGER PRIMARY KEY AUTOINCREMENT,
    QuoteNo         VARCHAR(50) NOT NULL CHECK (length(QuoteNo) <= 50),
    QuoteDate       TIMESTAMP,
    FFirm           INTEGER,
    Terms           VARCHAR(50) CHECK (length(Terms) <= 50),
    Currency        VARCHAR(50) CHECK (length(Currency) <= 50),
    Port            VARCHAR(50) CHECK (length(Port) <= 50),
    ToPort          VARCHAR(50) CHECK (length(ToPort) <= 50),
    Projector       VARCHAR(50) CHECK (length(Projector) <= 50),
    Users           INTEGER,
    CurrentTime     TIMESTAMP,
    Deleted         BOOLEAN NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ixEQuoteQuoteNo ON EQuote (QuoteNo COLLATE NOCASE);

CREATE TABLE EquoteGoods (
    EquoteGoods     INTEGER PRIMARY KEY AUTOINCREMENT,
    EQuote          INTEGER NOT NULL,
    IndexNo         INTEGER,
    Goods           INTEGER,
    GoodsNo         VARCHAR(50) CHECK (length(GoodsNo) <= 50),
    NGoodsNo        VARCHAR(50) CHECK (length(NGoodsNo) <= 50),
    FGoodsNo        VARCHAR(50) CHECK (length(FGoodsNo) <= 50),
    GoodsCName      VARCHAR(250) CHECK (length(GoodsCName) <= 250),
    GoodsEName      VARCHAR(250) CHECK (length(GoodsEName) <= 250),
    UnitCost        REAL,
    SalePrice       REAL,
    GoodsL          REAL,
    GoodsW          REAL,
    GoodsH          REAL,
    GoodsNet        REAL,
    InnerL          REAL,
    InnerW          REAL,
    InnerH          REAL,
    PackL           REAL,
    PackW           REAL,
    PackH           REAL,
    PackNet         REAL,
    PackGross       REAL,
    PackVolume      REAL,
    Package         VARCHAR(250) CHECK (length(Package) <= 250),
    InnerQty        INTEGER,
    MiddleQty       INTEGER,
    OutterQty       INTEGER,
    SetQty          VARCHAR(20) CHECK (length(SetQty) <= 20),
    MinQuantity     REAL,
    Quantity        REAL,
    Measure         VARCHAR(255) CHECK (length(Measure) <= 255),
    NullField1      VARCHAR(50) CHECK (length(NullField1) <= 50),
    NullField2      VARCHAR(50) CHECK (length(NullField2) <= 50),
    NullField3      VARCHAR(200) CHECK (length(NullField3) <= 200),
    NullField4      VARCHAR(50) CHECK (length(NullField4) <= 50),
    Remark          VARCHAR(255) CHECK (length(Remark) <= 255),
    Unit            INTEGER,
    Color           INTEGER,
    Material        INTEGER,
    GoodsMat        INTEGER,
    InnerMat        INTEGER,
    MiddleMat       INTEGER,
    OutterMat       INTEGER
);
CREATE INDEX ixEquoteGoodsEQuote ON EquoteGoods (EQuote, IndexNo);

-- Sample delivery sheets (document type 1): linked to an inquiry sheet by its number.
CREATE TABLE Sample (
    Sample          INTEGER PRIMARY KEY AUTOINCREMENT,
    SampleNo        VARCHAR(30) NOT NULL CHECK (length(SampleNo) <= 30),
    SendDate        TIMESTAMP,
    Nfirm           INTEGER,
    Contacter       VARCHAR(30) CHECK (length(Contacter) <= 30),
    QuoteNo         VARCHAR(50) CHECK (length(QuoteNo) <= 50),
    Pellor          INTEGER,
    Users           INTEGER,
    CurrentTime     TIMESTAMP,
    Remark          VARCHAR(255) CHECK (length(Remark) <= 255)
);
CREATE INDEX ixSampleQuoteNo ON Sample (QuoteNo);
CREATE INDEX ixSampleSampleNo ON Sample (SampleNo);

CREATE TABLE SampleGoods (
    SampleGoods     INTEGER PRIMARY KEY AUTOINCREMENT,
    Sample          INTEGER NOT NULL,
    IndexNo         INTEGER,
    PLGoods         VARCHAR(38) CHECK (length(PLGoods) <= 38),
    Goods           INTEGER,
    GoodsNo         VARCHAR(50) CHECK (length(GoodsNo) <= 50),
    FGoodsNo        VARCHAR(50) CHECK (length(FGoodsNo) <= 50),
    GoodsCName      VARCHAR(250) CHECK (length(GoodsCName) <= 250),
    GoodsEName      VARCHAR(250) CHECK (length(GoodsEName) <= 250),
    Measure         VARCHAR(255) CHECK (length(Measure) <= 255),
    Color           VARCHAR(250) CHECK (length(Color) <= 250),
    Material        VARCHAR(50) CHECK (length(Material) <= 50),
    Unit            VARCHAR(50) CHECK (length(Unit) <= 50),
    Quantity        REAL,
    Remark          VARCHAR(255) CHECK (length(Remark) <= 255)
);
CREATE INDEX ixSampleGoodsSample ON SampleGoods (Sample, IndexNo);

-- ---- small tables behind the master-data pickers ----

-- Cities and ports (the city picker answers country and place).
CREATE TABLE City (
    City            INTEGER PRIMARY KEY AUTOINCREMENT,
    Country         VARCHAR(50) CHECK (length(Country) <= 50),
    CName           VARCHAR(50) CHECK (length(CName) <= 50),
    EName           VARCHAR(50) CHECK (length(EName) <= 50),
    IsPort          BOOLEAN NOT NULL DEFAULT 0
);

-- Price terms ("FOB 宁波").
CREATE TABLE PriceTerms (
    PriceTerms      INTEGER PRIMARY KEY AUTOINCREMENT,
    Name            VARCHAR(50) NOT NULL CHECK (length(Name) <= 50),
    Remark          VARCHAR(100) CHECK (length(Remark) <= 100)
);

-- Currencies: code, name and the rate against the home currency.
CREATE TABLE Currency (
    Currency        INTEGER PRIMARY KEY AUTOINCREMENT,
    Code            VARCHAR(10) NOT NULL CHECK (length(Code) <= 10),
    CName           VARCHAR(50) CHECK (length(CName) <= 50),
    Rate            REAL
);

-- Predefined texts per document and column ("Pellor", "PayTerms").
CREATE TABLE TFDef (
    TFDef           INTEGER PRIMARY KEY AUTOINCREMENT,
    Document        VARCHAR(50) NOT NULL CHECK (length(Document) <= 50),
    ColumnName      VARCHAR(50) NOT NULL CHECK (length(ColumnName) <= 50),
    Text            TEXT
);
CREATE INDEX ixTFDefDocument ON TFDef (Document, ColumnName);
