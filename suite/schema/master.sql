-- The suite's "master" catalog (the same text on SQLite and PostgreSQL).
-- SYSKEYROOM keeps the administrator password, enciphered by the cipher library.

CREATE TABLE SYSKEYROOM (
    SAPASSWORD      VARCHAR(500) NOT NULL
);
