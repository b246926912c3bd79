/* The transport's entry point and function table: translates between the agent's packet
   records and the bytes the channel moves. */
#include <string.h>

#include "channel.h"
#include "jdwpTransport.h"

static jdwpTransportError ToTransportError(TlShmemStatus status) {
  switch (status) {
    case TL_SHMEM_OK:
      return JDWPTRANSPORT_ERROR_NONE;
    case TL_SHMEM_ILLEGAL_ARGUMENT:
      return JDWPTRANSPORT_ERROR_ILLEGAL_ARGUMENT;
    case TL_SHMEM_OUT_OF_MEMORY:
      return JDWPTRANSPORT_ERROR_OUT_OF_MEMORY;
    case TL_SHMEM_ILLEGAL_STATE:
      return JDWPTRANSPORT_ERROR_ILLEGAL_STATE;
    case TL_SHMEM_IO_ERROR:
      return JDWPTRANSPORT_ERROR_IO_ERROR;
    case TL_SHMEM_TIMEOUT:
      return JDWPTRANSPORT_ERROR_TIMEOUT;
  }
  return JDWPTRANSPORT_ERROR_INTERNAL;
}

static jint FromBigEndian32(const unsigned char* in) {
  return (jint)(((unsigned)in[0] << 24) | ((unsigned)in[1] << 16) | ((unsigned)in[2] << 8) | (unsigned)in[3]);
}

static void ToBigEndian32(unsigned char* out, jint value) {
  unsigned bits = (unsigned)value;
  out[0] = (unsigned char)(bits >> 24);
  out[1] = (unsigned char)(bits >> 16);
  out[2] = (unsigned char)(bits >> 8);
  out[3] = (unsigned char)bits;
}

static jdwpTransportError JNICALL GetCapabilities(jdwpTransportEnv* env, JDWPTransportCapabilities* capabilities) {
  (void)env;
  if (capabilities == NULL)
    return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "no capabilities record given"));
  memset(capabilities, 0, sizeof(*capabilities));
  capabilities->can_timeout_attach = 1;
  capabilities->can_timeout_accept = 1;
  capabilities->can_timeout_handshake = 1;
  return JDWPTRANSPORT_ERROR_NONE;
}

static jdwpTransportError JNICALL Attach(jdwpTransportEnv* env, const char* address, jlong attachTimeout,
                                         jlong handshakeTimeout) {
  (void)env;
  return ToTransportError(TlShmemAttach(address, attachTimeout, handshakeTimeout));
}

static jdwpTransportError JNICALL StartListening(jdwpTransportEnv* env, const char* address, char** actualAddress) {
  (void)env;
  return ToTransportError(TlShmemStartListening(address, actualAddress));
}

static jdwpTransportError JNICALL StopListening(jdwpTransportEnv* env) {
  (void)env;
  return ToTransportError(TlShmemStopListening());
}

static jdwpTransportError JNICALL Accept(jdwpTransportEnv* env, jlong acceptTimeout, jlong handshakeTimeout) {
  (void)env;
  return ToTransportError(TlShmemAccept(acceptTimeout, handshakeTimeout));
}

static jboolean JNICALL IsOpen(jdwpTransportEnv* env) {
  (void)env;
  return TlShmemIsOpen() ? JNI_TRUE : JNI_FALSE;
}

static jdwpTransportError JNICALL Close(jdwpTransportEnv* env) {
  (void)env;
  return ToTransportError(TlShmemClose());
}

static jdwpTransportError JNICALL ReadPacket(jdwpTransportEnv* env, jdwpPacket* packet) {
  unsigned char header[TL_SHMEM_HEADER_SIZE];
  void* data = NULL;
  int dataLength = 0;
  int endOfStream = 0;
  TlShmemStatus status;
  (void)env;
  if (packet == NULL) return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "no packet given"));
  status = TlShmemReadPacket(header, &data, &dataLength, &endOfStream);
  if (status != TL_SHMEM_OK) return ToTransportError(status);
  memset(packet, 0, sizeof(*packet));
  if (endOfStream) return JDWPTRANSPORT_ERROR_NONE; /* a length of 0 tells the agent the debugger left */
  packet->type.cmd.len = FromBigEndian32(header);
  packet->type.cmd.id = FromBigEndian32(header + 4);
  packet->type.cmd.flags = (jbyte)header[8];
  if (header[8] & JDWPTRANSPORT_FLAGS_REPLY) {
    packet->type.reply.errorCode = (jshort)(((unsigned)header[9] << 8) | header[10]);
    packet->type.reply.data = (jbyte*)data;
  } else {
    packet->type.cmd.cmdSet = (jbyte)header[9];
    packet->type.cmd.cmd = (jbyte)header[10];
    packet->type.cmd.data = (jbyte*)data;
  }
  return JDWPTRANSPORT_ERROR_NONE;
}

static jdwpTransportError JNICALL WritePacket(jdwpTransportEnv* env, const jdwpPacket* packet) {
  unsigned char header[TL_SHMEM_HEADER_SIZE];
  const void* data;
  jint length;
  (void)env;
  if (packet == NULL) return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "no packet given"));
  length = packet->type.cmd.len;
  if (length < TL_SHMEM_HEADER_SIZE)
    return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "packet length below the header size"));
  ToBigEndian32(header, length);
  ToBigEndian32(header + 4, packet->type.cmd.id);
  header[8] = (unsigned char)packet->type.cmd.flags;
  if (packet->type.cmd.flags & JDWPTRANSPORT_FLAGS_REPLY) {
    header[9] = (unsigned char)((unsigned short)packet->type.reply.errorCode >> 8);
    header[10] = (unsigned char)packet->type.reply.errorCode;
    data = packet->type.reply.data;
  } else {
    header[9] = (unsigned char)packet->type.cmd.cmdSet;
    header[10] = (unsigned char)packet->type.cmd.cmd;
    data = packet->type.cmd.data;
  }
  if (length > TL_SHMEM_HEADER_SIZE && data == NULL)
    return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "packet data missing"));
  return ToTransportError(TlShmemWritePacket(header, data, length - TL_SHMEM_HEADER_SIZE));
}

static jdwpTransportError JNICALL GetLastError(jdwpTransportEnv* env, char** text) {
  (void)env;
  if (text == NULL) return JDWPTRANSPORT_ERROR_ILLEGAL_ARGUMENT;
  return TlShmemLastError(text) == TL_SHMEM_OK ? JDWPTRANSPORT_ERROR_NONE : JDWPTRANSPORT_ERROR_MSG_NOT_AVAILABLE;
}

/* Only the runner's own processes can reach the socket, so an address list for remote peers
   has nothing to restrict; a list other than "everyone" is refused rather than ignored. */
static jdwpTransportError JNICALL SetTransportConfiguration(jdwpTransportEnv* env,
                                                            jdwpTransportConfiguration* configuration) {
  (void)env;
  if (configuration == NULL)
    return ToTransportError(TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT, "no configuration given"));
  if (configuration->allowed_peers != NULL && strcmp(configuration->allowed_peers, "*") != 0)
    return ToTransportError(
        TlShmemRecordError(TL_SHMEM_ILLEGAL_ARGUMENT,
                           "dt_shmem takes no list of allowed peers: only the user's own processes can connect"));
  return JDWPTRANSPORT_ERROR_NONE;
}

static const struct jdwpTransportNativeInterface_ functionTable = {
    NULL,
    GetCapabilities,
    Attach,
    StartListening,
    StopListening,
    Accept,
    IsOpen,
    Close,
    ReadPacket,
    WritePacket,
    GetLastError,
    SetTransportConfiguration,
};

static jdwpTransportEnv environment = &functionTable;
static int loaded = 0;

/* One environment per process: the agent loads the transport once. */
JNIEXPORT jint JNICALL jdwpTransport_OnLoad(JavaVM* vm, jdwpTransportCallback* callback, jint version,
                                            jdwpTransportEnv** env) {
  if (version != JDWPTRANSPORT_VERSION_1_0 && version != JDWPTRANSPORT_VERSION_1_1) return JNI_EVERSION;
  if (callback == NULL || callback->alloc == NULL || callback->free == NULL || env == NULL) return JNI_ERR;
  if (loaded) return JNI_EEXIST;
  TlShmemUseAllocator(callback->alloc, callback->free);
  TlShmemWatchVm(vm);
  loaded = 1;
  *env = &environment;
  return JNI_OK;
}
