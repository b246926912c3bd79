/* The socket side of the dt_shmem transport, written in C++ and called from the interface glue.
   The glue is C because the C++ part of the JDK 17 transport header does not compile; this
   header is therefore plain C and knows nothing of the header's types. */
#ifndef TOLVANE_TRANSPORT_SHMEM_CHANNEL_H
#define TOLVANE_TRANSPORT_SHMEM_CHANNEL_H

#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  TL_SHMEM_OK = 0,
  TL_SHMEM_ILLEGAL_ARGUMENT,
  TL_SHMEM_OUT_OF_MEMORY,
  TL_SHMEM_ILLEGAL_STATE,
  TL_SHMEM_IO_ERROR,
  TL_SHMEM_TIMEOUT
} TlShmemStatus;

enum { TL_SHMEM_HEADER_SIZE = 11 };

/* Every block handed to the agent comes from its allocator. */
typedef void* (*TlShmemAllocate)(int size);
typedef void (*TlShmemRelease)(void* block);
void TlShmemUseAllocator(TlShmemAllocate allocate, TlShmemRelease release);

/* Lets the channel see the VM's end, so that waits inside the transport do not delay it. */
void TlShmemWatchVm(JavaVM* vm);

/* Time limits are in milliseconds; 0 means no limit. Every failure records a text that
   TlShmemLastError hands back to the same thread. */
TlShmemStatus TlShmemStartListening(const char* address, char** actualAddress);
TlShmemStatus TlShmemStopListening(void);
TlShmemStatus TlShmemAccept(long long acceptLimit, long long handshakeLimit);
TlShmemStatus TlShmemAttach(const char* address, long long attachLimit, long long handshakeLimit);
int TlShmemIsOpen(void);
TlShmemStatus TlShmemClose(void);

/* Reads one packet: the header bytes as sent and the rest in a block from the agent's allocator
   (none when the packet has no data). A connection that ends between packets sets
   *endOfStream and reads nothing. */
TlShmemStatus TlShmemReadPacket(unsigned char header[TL_SHMEM_HEADER_SIZE], void** data, int* dataLength,
                                int* endOfStream);
/* Writes one packet whole; packets of concurrent writers never interleave. */
TlShmemStatus TlShmemWritePacket(const unsigned char header[TL_SHMEM_HEADER_SIZE], const void* data, int dataLength);

TlShmemStatus TlShmemRecordError(TlShmemStatus status, const char* text);
/* The calling thread's last error text in a block from the agent's allocator. */
TlShmemStatus TlShmemLastError(char** text);

#ifdef __cplusplus
}
#endif

#endif
