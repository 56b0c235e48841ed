#pragma once
/* The C interface of libpellor.so, as a host loads it (dlopen/QLibrary + resolve).
 *
 * Seven entry points, one per user action; every argument is a signed 32-bit
 * integer passed by value, the list writes the chosen key through a pointer:
 *
 *   uint8_t ListPellor(int32_t UserId, int32_t *PellorId)   1 chosen, 0 cancelled
 *   void    EditPellor(int32_t UserId, int32_t PellorId)    modeless, returns at once
 *   void    NewPellor(int32_t UserId)                      wizard, then the editor
 *   void    CopyPellor(int32_t UserId, int32_t SourceId)   copy dialog, then the editor
 *   void    CreateNullPellor(int32_t UserId)               empty document, then the editor
 *   int32_t DeletePellor(int32_t UserId, int32_t PellorId) -1 deleted (or key 0), 0 not
 *   int32_t SetupPellor(int32_t UserId)                    -1 confirmed with OK, 0 not
 *
 * Failures. No exception ever leaves the library. When an entry point fails (bad
 * arguments, a database error, a window that cannot be created), it returns its
 * "nothing happened" value (0 for ListPellor, DeletePellor and SetupPellor;
 * ListPellor leaves *PellorId alone) and records the failure; the host must then
 * ask PellorLastError() and show the text to the user:
 *
 *   const char *PellorLastError(void)        UTF-8 message of the last call's
 *                                            failure, "" when it succeeded
 *   const char *PellorLastErrorClass(void)   its kind: "EParamError" (bad
 *                                            arguments), "EDatabaseError",
 *                                            "EDLLLoadError", "EFileMapError",
 *                                            "Exception"; "" after success
 *
 * Both texts belong to the library and stay valid until the next entry point is
 * called. Every entry point clears them when it starts.
 *
 * The library must be loaded after the host created its QApplication and from
 * the GUI thread; at load it registers its windows and the three window messages
 * its editor posts to the host's main window (platform/os/Messages.h):
 *   "552DA4E5-4334-4D83-A6EE-AC70487821E6"  editor opened
 *   "EA18DACD-3C56-4086-8720-9E5BFD9DE8B1"  document loaded
 *   "FB407F3D-3203-45E2-87E4-3617853A1911"  editor closed
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t (*ListPellorFn)(int32_t UserId, int32_t *PellorId);
typedef void (*EditPellorFn)(int32_t UserId, int32_t PellorId);
typedef void (*NewPellorFn)(int32_t UserId);
typedef void (*CopyPellorFn)(int32_t UserId, int32_t SourceId);
typedef void (*CreateNullPellorFn)(int32_t UserId);
typedef int32_t (*DeletePellorFn)(int32_t UserId, int32_t PellorId);
typedef int32_t (*SetupPellorFn)(int32_t UserId);
typedef const char *(*PellorLastErrorFn)(void);
typedef const char *(*PellorLastErrorClassFn)(void);

#ifdef __cplusplus
}
#endif
