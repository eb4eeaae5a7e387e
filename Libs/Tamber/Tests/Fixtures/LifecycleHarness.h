#ifndef TAMBER_LIFECYCLE_HARNESS_H
#define TAMBER_LIFECYCLE_HARNESS_H
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the resource bank into the folder; true on success. */
typedef bool (*TamberBankWriter)(const char* folder, void* userData);
int tamber_lifecycle_harness(const char* cacheFolder, TamberBankWriter writeBank, void* userData);

#ifdef __cplusplus
}
#endif

#endif
