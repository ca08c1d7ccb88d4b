/*
 * Loads a certificate chain and its key into a throwaway OpenSSL context to see whether they fit
 * together. The first step to fail sets the message and ends the check. OpenSSL queues errors per
 * thread, so each failing path empties the queue and leaves nothing stale for later calls.
 */
#include "web/tls_files.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace yakka {

namespace {

std::string LastTlsError() {
  // Takes the oldest queued error, the first thing that went wrong.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

bool CheckTlsFiles(const std::string& certificate, const std::string& key, std::string* error) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!ctx) {
    *error = "Cannot start TLS: " + LastTlsError();
    return false;
  }
  if (SSL_CTX_use_certificate_chain_file(ctx.get(), certificate.c_str()) != 1) {
    *error = "Cannot use the certificate " + certificate + ": " + LastTlsError();
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1) {
    // The library may compare the key with the certificate as it loads it.
    if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
      ERR_clear_error();
      *error = "The key " + key + " does not belong to the certificate " + certificate;
    } else {
      *error = "Cannot use the key " + key + ": " + LastTlsError();
    }
    return false;
  }
  // Catches a mismatch that loading let through, with the same message.
  if (SSL_CTX_check_private_key(ctx.get()) != 1) {
    ERR_clear_error();
    *error = "The key " + key + " does not belong to the certificate " + certificate;
    return false;
  }
  return true;
}

}  // namespace yakka
