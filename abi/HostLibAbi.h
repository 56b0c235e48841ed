#pragma once
/*
 * The C interface between the Pellor module and the suite's sibling libraries
 * libKartoteq.so (master data), libOfferex.so (export quotations, samples),
 * libCifrex.so (cipher) and libTiskar.so (printing). Both sides include this
 * header; every function has C linkage and the platform's C calling convention.
 *
 * Texts are UTF-8, NUL-terminated, allocated with malloc() and released with
 * free() by whichever side ends up holding them (the process has one C heap):
 *  - "char **" arguments point to a variable that holds either NULL or a
 *    malloc'd text. The library may free() the text it finds there and store a
 *    malloc'd text of its own (or NULL); it never leaves a freed pointer behind.
 *    After the call the module frees whatever the variable holds.
 *    Out texts start as NULL; in/out texts start as the caller's current value.
 *  - "const char *" arguments are read during the call only.
 *
 * Results of type uint8_t are booleans: nonzero = the user chose or saved
 * something. On zero the caller changes nothing.
 *
 * "anchor" is the QWidget* of the control under which a picker opens (may be
 * NULL); the libraries run inside the module's process and Qt application.
 */
#include <stdint.h>

/* The libraries are built with hidden visibility and export only these. */
#if defined(PELLOR_HOSTLIB_BUILD)
#define PELLOR_HOSTLIB_API __attribute__((visibility("default")))
#else
#define PELLOR_HOSTLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Unit record exchanged with PickUnit, in C layout with native pointer sizes.
 * The caller allocates it with every text NULL, sets Kind and Text1 (the box's
 * current unit), passes the address of a pointer to it, reads Text1 or Text2
 * afterwards and releases the texts and the record. The library fills the record
 * in place (it never replaces the pointer) and may change any member; the module
 * reads only Kind, Text1 and Text2. */
typedef struct TUnitInfo {
    int32_t Kind;         /* 0 any, 1 weight, 2 volume, 3 length */
    char *Text1;          /* in: current unit; out: chosen unit name */
    char *Text2;          /* out: chosen unit name (second form) */
    uint8_t Reserved[12]; /* library's own */
    char *Text3;          /* library's own texts */
    char *Text4;
    char *Text5;
    uint8_t Reserved2[4]; /* library's own */
} TUnitInfo;

enum { PELLOR_UNIT_ANY = 0, PELLOR_UNIT_WEIGHT = 1, PELLOR_UNIT_VOLUME = 2, PELLOR_UNIT_LENGTH = 3 };

/* ---- libKartoteq.so ------------------------------------------------------ */
typedef uint8_t (*PFN_GetWhereScript)(int32_t user, char **where);
/* GetPellorWhereScript, GetEquoteWhereScript, GetGoodsWhereScript: a condition
 * (possibly empty) that can follow " and " in a where clause. */
PELLOR_HOSTLIB_API uint8_t GetPellorWhereScript(int32_t user, char **where);
PELLOR_HOSTLIB_API uint8_t GetEquoteWhereScript(int32_t user, char **where);
PELLOR_HOSTLIB_API uint8_t GetGoodsWhereScript(int32_t user, char **where);
typedef uint8_t (*PFN_PickNFirm)(int32_t user, int32_t *nfirm);
PELLOR_HOSTLIB_API uint8_t PickNFirm(int32_t user, int32_t *nfirm);
typedef uint8_t (*PFN_PickCity)(int32_t user, char **city, char **place);
PELLOR_HOSTLIB_API uint8_t PickCity(int32_t user, char **city, char **place);
typedef uint8_t (*PFN_PickTerms)(int32_t user, void *anchor, char **terms);
PELLOR_HOSTLIB_API uint8_t PickTerms(int32_t user, void *anchor, char **terms);
typedef uint8_t (*PFN_PickCurr)(int32_t user, void *anchor, char **currency, double *rate);
PELLOR_HOSTLIB_API uint8_t PickCurr(int32_t user, void *anchor, char **currency, double *rate);
typedef uint8_t (*PFN_PickUnit)(int32_t user, void *anchor, TUnitInfo **unit);
PELLOR_HOSTLIB_API uint8_t PickUnit(int32_t user, void *anchor, TUnitInfo **unit);
/* PickMaterial, PickPackMaterial, PickColor: out key text, out name. */
typedef uint8_t (*PFN_PickPair)(int32_t user, void *anchor, char **key, char **name);
PELLOR_HOSTLIB_API uint8_t PickMaterial(int32_t user, void *anchor, char **key, char **name);
PELLOR_HOSTLIB_API uint8_t PickPackMaterial(int32_t user, void *anchor, char **key, char **name);
PELLOR_HOSTLIB_API uint8_t PickColor(int32_t user, void *anchor, char **key, char **name);
/* in/out English name, in/out Chinese name */
PELLOR_HOSTLIB_API uint8_t PickGoodsName(int32_t user, void *anchor, char **englishName, char **chineseName);
typedef uint8_t (*PFN_PickTFDef)(const char *document, const char *column, char **text);
PELLOR_HOSTLIB_API uint8_t PickTFDef(const char *document, const char *column, char **text);
typedef uint8_t (*PFN_SetAccessUsers)(int32_t document, int32_t documentId, int32_t user);
PELLOR_HOSTLIB_API uint8_t SetAccessUsers(int32_t document, int32_t documentId, int32_t user);
typedef uint8_t (*PFN_KeyUser)(int32_t first, int32_t second);
PELLOR_HOSTLIB_API uint8_t EditGoods(int32_t goods, int32_t user);
typedef uint8_t (*PFN_NewGoods)(int32_t user);
PELLOR_HOSTLIB_API uint8_t NewGoods(int32_t user);
PELLOR_HOSTLIB_API uint8_t DeleteGoods(int32_t user, int32_t goods);
typedef void (*PFN_ShowVersion)(void);
PELLOR_HOSTLIB_API void ShowVersion(void);

/* ---- libOfferex.so ------------------------------------------------------- */
typedef uint8_t (*PFN_ListEquote)(int32_t user, int32_t *equote);
PELLOR_HOSTLIB_API uint8_t ListEquote(int32_t user, int32_t *equote);
PELLOR_HOSTLIB_API uint8_t EditSample(int32_t sample, int32_t user);      /* PFN_KeyUser */

/* ---- libCifrex.so -------------------------------------------------------- */
/* Deciphers cipherText with key numbers A (modulus) and B (private exponent)
 * into *plain. Nonzero when the text deciphered; on zero *plain is NULL. */
typedef uint8_t (*PFN_DecryptRSA)(char **plain, uint32_t keyA, uint32_t keyB, const char *cipherText);
PELLOR_HOSTLIB_API uint8_t DecryptRSA(char **plain, uint32_t keyA, uint32_t keyB, const char *cipherText);
/* The matching encipher (the suite's set-up tools use it; the module does not):
 * keyA the modulus, publicExponent normally 65537. */
typedef uint8_t (*PFN_EncryptRSA)(char **cipherText, uint32_t keyA, uint32_t publicExponent, const char *plain);
PELLOR_HOSTLIB_API uint8_t EncryptRSA(char **cipherText, uint32_t keyA, uint32_t publicExponent, const char *plain);

/* ---- libTiskar.so -------------------------------------------------------- */
/* Prints the quotation itself; nothing is returned. */
typedef void (*PFN_PrintPellor)(int32_t pellor, int32_t user);
PELLOR_HOSTLIB_API void PrintPellor(int32_t pellor, int32_t user);
/* Writes the quotation as a PDF file without a window (batch printing):
 * 0 written, 1 no such quotation, 2 the user may not print it, 3 the file cannot
 * be written, 4 another failure. *message (when message is not null) gets a
 * text for the user, to be released with free(). */
typedef int32_t (*PFN_PrintPellorToFile)(int32_t pellor, int32_t user, const char *pdfFile, char **message);
PELLOR_HOSTLIB_API int32_t PrintPellorToFile(int32_t pellor, int32_t user, const char *pdfFile, char **message);

#ifdef __cplusplus
}
#endif
