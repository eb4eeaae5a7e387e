#pragma once
// The symmetric ciphers of the online client, made by the type id it shares with the server.
// These are compatibility code: they give no integrity, and the block ciphers run in ECB, which
// shows equal blocks. Nothing new is built on them.
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OmbrelLive
{
class ICipher
{
public:
    enum : uint32_t
    {
        kNoCipher = 0,
        kNoCipher16 = 1,
        kOmbrel = 2,
        kArc4Plus = 3,
        kTwofish = 4,
        kRc6 = 5,
    };

    virtual ~ICipher() = default;
    virtual bool Encrypt(uint8_t* data, uint32_t length) = 0;
    virtual bool Decrypt(uint8_t* data, uint32_t length) = 0;
    virtual Result SetKey(const uint8_t* key, uint32_t length) = 0;
    virtual const char* GetName() const = 0;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetBlockSize() const = 0;
    virtual int32_t GetKeySizeCount() const = 0;
    // -1: any length; past the list: 0.
    virtual int32_t GetKeySize(int32_t index) const = 0;

    // A new unkeyed cipher; an unknown id is logged and gives the NoCipher of id 0.
    static std::shared_ptr<ICipher> Create(uint32_t type);
};

class NoCipher final : public ICipher
{
public:
    explicit NoCipher(uint32_t type);
    bool Encrypt(uint8_t*, uint32_t) override { return true; }
    bool Decrypt(uint8_t*, uint32_t) override { return true; }
    Result SetKey(const uint8_t*, uint32_t) override { return Result::kOK; }
    const char* GetName() const override { return m_name.c_str(); }
    int32_t GetType() const override { return m_type; }
    int32_t GetBlockSize() const override { return m_blockSize; }
    int32_t GetKeySizeCount() const override { return 1; }
    int32_t GetKeySize(int32_t) const override { return -1; }

private:
    int32_t m_blockSize;
    int32_t m_type;
    std::string m_name;
};

// Block ciphers with the key lengths 16, 24 and 32 bytes, each 16-byte block on its own.
class BlockCipher16 : public ICipher
{
public:
    bool Encrypt(uint8_t* data, uint32_t length) final;
    bool Decrypt(uint8_t* data, uint32_t length) final;
    Result SetKey(const uint8_t* key, uint32_t length) final;
    int32_t GetBlockSize() const final { return 16; }
    int32_t GetKeySizeCount() const final { return 3; }
    int32_t GetKeySize(int32_t index) const final;

protected:
    virtual void Schedule(const uint8_t* key, uint32_t length) = 0;
    virtual void EncryptBlock(uint8_t* block) const = 0;
    virtual void DecryptBlock(uint8_t* block) const = 0;

private:
    bool m_keyed = false;
};

// The server connection's key exchange reads this text ("0x" and 63 hex digits) as a number.
// A build setting; never logged.
std::string GetKeyExchangeConstant();
} // namespace OmbrelLive
