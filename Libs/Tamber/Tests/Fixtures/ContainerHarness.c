/* The container functions called from C, checking the edge answers a C caller relies on. */
#include "Tamber/CInterface/TamberC.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ContainerHarness.h"

void* tamber_container_harness_document(void)
{
    void* document = Container_Create();
    void* list = Container_CreateArray();
    void* inner = Container_Create();
    static const unsigned char bytes[] = {0, 1, 2, 250, 251, 255};
    if (document == NULL || list == NULL || inner == NULL) {
        Container_Free(document);
        Container_Free(list);
        Container_Free(inner);
        return NULL;
    }
    Container_SetString(document, "name", "Vlq \"quoted\" \xC3\xA9");
    Container_SetInt64(document, "big", -9007199254740993LL);
    Container_SetDouble(document, "ratio", 0.25);
    Container_SetBool(document, "on", 1);
    Container_SetBinary(document, "blob", bytes, sizeof bytes);
    Container_SetStringAt(list, 0, "first");
    Container_SetInt64At(list, 1, 42);
    Container_SetBoolAt(list, 2, 0);
    Container_SetString(inner, "z", "last");
    Container_SetString(inner, "a", "first");
    Container_SetContainerAt(list, 3, inner, 1);
    Container_SetContainer(document, "list", list, 1);
    return document;
}

int tamber_container_harness(void)
{
    void* object = Container_Create();
    void* array = Container_CreateArray();
    static const char* const kJsonArray = "[1,2]";
    if (object == NULL || array == NULL)
        return 1;

    /* Empty text and empty key are refused without making a node. */
    if (Container_SetString(object, "k", "") != CONTAINER_REFUSED || Container_GetCount(object) != 0)
        return 2;
    if (Container_SetBool(object, "", 1) != CONTAINER_REFUSED || !Container_IsEmpty(object))
        return 3;

    /* A string read as an integer is missing and stays a string. */
    if (Container_SetString(object, "text", "12") != CONTAINER_STORED)
        return 4;
    if (Container_GetInt64(object, "text") != -1 || Container_GetType(object, "text") != CONTAINER_TYPE_STRING)
        return 5;
    if (strcmp(Container_GetString(object, "text"), "12") != 0)
        return 6;

    /* The value is checked before the index. */
    if (Container_SetDoubleAt(array, -1, NAN) != CONTAINER_REFUSED)
        return 7;
    if (Container_SetDoubleAt(array, -1, 1.0) != CONTAINER_NEGATIVE_INDEX)
        return 8;

    /* The largest binary whose Base64 text would not fit is refused and stores nothing. */
    {
        const size_t size = 1572862;
        unsigned char* bytes = (unsigned char*)calloc(size, 1);
        int32_t result;
        if (bytes == NULL)
            return 9;
        result = Container_SetBinary(object, "blob", bytes, size);
        free(bytes);
        if (result != CONTAINER_BINARY_TOO_LARGE || Container_GetType(object, "blob") != CONTAINER_TYPE_NONE)
            return 10;
    }

    /* Type codes: a double is 3, a node left unset 0. */
    if (Container_SetDouble(object, "real", 2.5) != CONTAINER_STORED ||
        Container_GetType(object, "real") != CONTAINER_TYPE_DOUBLE)
        return 11;
    if (Container_SetText(Container_GetContainer(object, "real"), "%d", 1))
        return 12; /* a null node is refused */
    if (Container_GetType(object, "absent") != CONTAINER_TYPE_NONE)
        return 13;

    /* An array is not an object and the other way round; a refusal empties the target. */
    if (Container_ParseJson(object, kJsonArray) != CONTAINER_REFUSED || !Container_IsEmpty(object))
        return 14;
    if (Container_ParseJsonArray(array, kJsonArray) != CONTAINER_STORED || Container_GetCount(array) != 2)
        return 15;
    if (Container_GetInt64At(array, 1) != 2 || Container_GetInt64At(array, -1) != -1)
        return 16;

    /* Removing from an array moves the later element down. */
    if (Container_RemoveAt(array, 0) != CONTAINER_STORED || Container_GetInt64At(array, 0) != 2)
        return 17;
    if (Container_RemoveAt(object, 0) != CONTAINER_REFUSED)
        return 18;

    /* A child left with its creator survives the parent. */
    {
        void* child = Container_Create();
        if (Container_SetInt64(child, "n", 7) != CONTAINER_STORED)
            return 19;
        if (Container_SetContainer(object, "child", child, 0) != CONTAINER_STORED ||
            Container_GetContainer(object, "child") != child)
            return 20;
        if (Container_SetContainer(child, "loop", object, 1) != CONTAINER_REFUSED)
            return 21;
        Container_Free(object);
        if (Container_GetInt64(child, "n") != 7)
            return 22;
        Container_Free(child);
    }
    Container_Free(array);
    return 0;
}
