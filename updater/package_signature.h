#pragma once
// Package signatures.
//
// Where a package signing key is configured, a package is unpacked only when it comes
// with a valid detached Ed25519 signature of its exact bytes at the package URL with
// ".sig" appended. The key is the base64 text of the raw 32-byte Ed25519 public key:
//
//   1. the environment variable ORVI_UPDATE_SIGNING_KEY, when set and not empty;
//   2. else the value PackageSigningKey in the section [Update] of OrviRun.ini in the
//      program folder.
// Without either, packages are not checked. A key that is set but cannot be read fails
// every update (it is never taken as "no key").
//
// The signature file holds the raw 64-byte signature, or its base64 text.

#include <string>

namespace orvi::updater {

inline constexpr const char* kSigningKeyEnv = "ORVI_UPDATE_SIGNING_KEY";
inline constexpr const char* kSettingsFile = "OrviRun.ini";
inline constexpr const char* kSettingsSection = "Update";
inline constexpr const char* kSigningKeyName = "PackageSigningKey";
inline constexpr const char* kSignatureSuffix = ".sig";

struct SigningKey {
    bool configured = false;  // a key is set
    bool valid = false;       // and it decodes to 32 bytes
    std::string raw;          // the 32 key bytes
};

SigningKey LoadSigningKey(const std::string& programDir);

// Base64 (blanks ignored) to bytes; false for text that is not base64.
bool DecodeBase64(const std::string& text, std::string* bytes);
std::string EncodeBase64(const std::string& bytes);

// A signature file's body (raw 64 bytes or base64) to the 64 signature bytes.
bool DecodeSignature(const std::string& body, std::string* signature);

// True when signature is a valid Ed25519 signature of the file's bytes under rawKey.
bool VerifyFileSignature(const std::string& path, const std::string& signature, const std::string& rawKey);

}  // namespace orvi::updater
