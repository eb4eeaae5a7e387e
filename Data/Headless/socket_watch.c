/* A socket watch for scripts/online-loopback: preloaded into the program, it appends one line
   per connect, sendto, sendmsg and name lookup to the file AUREVANT_SOCKET_WATCH names:
   "<call> <family> <address> <port>" (family inet, inet6, unix, netlink or a number; the
   address and port of a datagram without one are "-"), "lookup <name>" for a name lookup.
   It changes nothing: every call goes on to the real function. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

/* Serialises the threads of this process while they append; only note takes it. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

/* Appends one finished line to the watch file. With the variable unset or empty it returns at once
   and nothing is recorded. If the file cannot be opened the line is lost silently, and the caller
   still goes on to the real function. */
static void note(const char* line)
{
    const char* path = getenv("AUREVANT_SOCKET_WATCH");
    if (path == NULL || *path == '\0')
        return;
    pthread_mutex_lock(&g_lock);
    /* Opening for append and closing again for each line hands the text to the system before the
       real call starts, so it is there even if that call blocks or the program ends abruptly. */
    FILE* out = fopen(path, "a");
    if (out != NULL)
    {
        fputs(line, out);
        fputc('\n', out);
        fclose(out);
    }
    pthread_mutex_unlock(&g_lock);
}

static void noteAddress(const char* call, const struct sockaddr* address)
{
    char line[256];
    char text[INET6_ADDRSTRLEN] = "-";
    if (address == NULL)
    {
        snprintf(line, sizeof line, "%s none - -", call);
    }
    else if (address->sa_family == AF_INET)
    {
        const struct sockaddr_in* in = (const struct sockaddr_in*)address;
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        snprintf(line, sizeof line, "%s inet %s %u", call, text, (unsigned)ntohs(in->sin_port));
    }
    else if (address->sa_family == AF_INET6)
    {
        const struct sockaddr_in6* in6 = (const struct sockaddr_in6*)address;
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        snprintf(line, sizeof line, "%s inet6 %s %u", call, text, (unsigned)ntohs(in6->sin6_port));
    }
    else if (address->sa_family == AF_UNIX)
    {
        snprintf(line, sizeof line, "%s unix - -", call);
    }
    else if (address->sa_family == AF_NETLINK)
    {
        snprintf(line, sizeof line, "%s netlink - -", call);
    }
    else
    {
        snprintf(line, sizeof line, "%s %d - -", call, (int)address->sa_family);
    }
    note(line);
}

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    static int (*real)(int, const struct sockaddr*, socklen_t) = NULL;
    /* RTLD_NEXT searches past this library for the next definition; a plain call to connect would
       come straight back here. The pointer is kept, so later calls skip the search. */
    if (real == NULL)
        real = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    /* Noted before the attempt, so a connection that fails is listed too. */
    noteAddress("connect", address);
    return real(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const struct sockaddr* address, socklen_t length)
{
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t) = NULL;
    if (real == NULL)
        real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
    /* A send without an address, as on a connected socket, adds no line. */
    if (address != NULL)
        noteAddress("sendto", address);
    return real(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    static ssize_t (*real)(int, const struct msghdr*, int) = NULL;
    if (real == NULL)
        real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    if (message != NULL && message->msg_name != NULL)
        noteAddress("sendmsg", (const struct sockaddr*)message->msg_name);
    return real(fd, message, flags);
}

static void noteLookup(const char* name)
{
    char line[320];
    /* At most 300 bytes of the name are kept: with "lookup " and the terminator that makes 308,
       within the 320 of line. */
    snprintf(line, sizeof line, "lookup %.300s", name != NULL ? name : "-");
    note(line);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**) = NULL;
    if (real == NULL)
        real = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT,
                                                                                                   "getaddrinfo");
    /* A null node asks for local addresses by service alone, so there is no name to note. */
    if (node != NULL)
        noteLookup(node);
    return real(node, service, hints, result);
}

struct hostent* gethostbyname(const char* name)
{
    static struct hostent* (*real)(const char*) = NULL;
    if (real == NULL)
        real = (struct hostent * (*)(const char*)) dlsym(RTLD_NEXT, "gethostbyname");
    noteLookup(name);
    return real(name);
}

int gethostbyname_r(const char* name, struct hostent* entry, char* buffer, size_t size, struct hostent** result,
                    int* error)
{
    static int (*real)(const char*, struct hostent*, char*, size_t, struct hostent**, int*) = NULL;
    if (real == NULL)
        real = (int (*)(const char*, struct hostent*, char*, size_t, struct hostent**, int*))dlsym(RTLD_NEXT,
                                                                                                   "gethostbyname_r");
    noteLookup(name);
    return real(name, entry, buffer, size, result, error);
}
