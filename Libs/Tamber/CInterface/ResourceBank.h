#pragma once
// The files the online client writes into the SDK's cache folder before start-up: the CA
// bundle "ca-bundle.crt" the HTTPS transport trusts and one "precache.mzq" per application,
// named by the application's public id followed by ".precache". The files are zlib streams
// in the program's data, built from the configured PEM file and the bank's precache file.
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbrelLive/Core/Resource.h"

namespace tamber {

class ResourceBank : public OmbrelLive::ResourceSet {
public:
    // The built-in bank.
    ResourceBank();
    // The built-in bank with its CA bundle taken from another PEM file (an empty bank entry
    // when it cannot be read), so a test or a deployment can trust its own authority.
    explicit ResourceBank(const char* pemPath);

    const char* GetName() const override { return "myzephResources"; }
};

} // namespace tamber
