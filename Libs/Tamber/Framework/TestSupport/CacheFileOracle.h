#pragma once
// An independent reader of the cache file, for the tests of what it holds. Arguments: the
// file, the salt text and the three key texts. jq sorts it, Python derives key and IV
// (EVP_BytesToKey with SHA-1, 5 rounds, the salt's first 8 bytes), base64 and openssl decrypt
// each payload. Prints "<item key> <field> <plaintext as hex>" per payload.
namespace TamberTest {

inline constexpr char kCacheFileOracle[] = R"PY(
import base64, hashlib, json, subprocess, sys
path, salt = sys.argv[1], sys.argv[2].encode()[:8]
keys = [k.encode() for k in sys.argv[3:6]]
def derive(password):
    out, block = b"", b""
    while len(out) < 48:
        block = hashlib.sha1(block + password + salt).digest()
        for _ in range(4):
            block = hashlib.sha1(block).digest()
        out += block
    return out[:32], out[32:48]
def decrypt(data, password):
    key, iv = derive(password)
    return subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()],
                          input=data, capture_output=True, check=True).stdout
tree = json.loads(subprocess.run(["jq", "-S", ".", path], capture_output=True, check=True).stdout)
for service, actions in tree.items():
    if not isinstance(actions, dict) or service == "objectCache":
        continue
    for action in actions.values():
        for name, items in action.items():
            if not (name == "cachedItems" or name.startswith("playerItems")):
                continue
            for key, item in items.items():
                ptype = max(0, min(3, item.get("ptype", 0)))
                payload = base64.b64decode(item["_cachedResponse"])
                if ptype == 0:
                    plain = payload
                elif ptype == 3:
                    item_key = decrypt(base64.b64decode(item["_pkey"]), keys[0])
                    print(key, "pkey", item_key.hex())
                    plain = decrypt(payload, item_key[:-1])
                else:
                    plain = decrypt(payload, keys[max(0, min(2, item.get("pidx", 0)))])
                print(key, "response", plain.hex())
)PY";

} // namespace TamberTest
