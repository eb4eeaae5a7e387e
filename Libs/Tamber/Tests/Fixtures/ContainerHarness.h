#ifndef TAMBER_CONTAINER_HARNESS_H
#define TAMBER_CONTAINER_HARNESS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Drives the container functions as a C caller does. Returns 0 when every step answered as
   expected, else the number of the first failing step. */
int tamber_container_harness(void);
/* Builds the document every serialisation check reads back: an object holding each value kind. */
void* tamber_container_harness_document(void);

#ifdef __cplusplus
}
#endif

#endif
