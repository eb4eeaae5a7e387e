"""Writes a Lua chunk that checks the Locale UTF-8 helpers against Python's own reading of
random valid UTF-8 texts (white space mixed in). The chunk sets r = "<failures>|<checks>"."""
import random
import sys

WHITE = [0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x180E] + list(range(0x2000, 0x200B)) + [
    0x2028, 0x2029, 0x202F, 0x205F, 0x3000]


def random_character(white_only):
    r = random.random()
    if white_only or r < 0.25:
        return chr(random.choice(WHITE))
    if r < 0.45:
        return chr(random.randint(0x21, 0x7E))
    if r < 0.65:
        return chr(random.randint(0x80, 0x7FF))
    if r < 0.85:
        while True:
            c = random.randint(0x800, 0xFFFF)
            if not 0xD800 <= c <= 0xDFFF:
                return chr(c)
    return chr(random.randint(0x10000, 0x10FFFF))


def sub(chars, first, last):
    count = len(chars)
    f = 1 if first is None else first
    l = count if last is None else last
    if f < 0:
        f += count + 1
    if l < 0:
        l += count + 1
    if f < 1:
        f = 1
    if l < 1 or l >= count:
        l = count
    if l < f or f > count:
        return ""
    return "".join(chars[f - 1:l])


def lua_text(text):
    return '"' + "".join("\\%d" % b for b in text.encode("utf-8")) + '"'


def lua_value(v):
    return "false" if v is None else str(v)


def main():
    random.seed(int(sys.argv[1]) if len(sys.argv) > 1 else 48)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    out = ["local cases = {"]
    for i in range(count):
        white_only = i % 3 == 0
        chars = [random_character(white_only) for _ in range(random.randint(0, 12))]
        text = "".join(chars)
        n = len(chars)
        pairs = [(None, None), (1, 1), (2, -1), (-1, None), (None, 0),
                 (random.randint(-n - 2, n + 2), random.randint(-n - 2, n + 2))]
        subs = ",".join("{%s,%s,%s}" % (lua_value(f), lua_value(l), lua_text(sub(chars, f, l))) for f, l in pairs)
        white = all(ord(c) in WHITE for c in chars)
        out.append("{s=%s,len=%d,ws=%s,subs={%s}}," % (lua_text(text), n, "true" if white else "false", subs))
    out.append("}")
    out.append("""
local failures, checked = {}, 0
local function check(ok, what)
  checked = checked + 1
  if not ok and #failures < 5 then failures[#failures + 1] = what end
end
for i, c in ipairs(cases) do
  check(Locale.Length(c.s) == c.len, 'Length ' .. i)
  check(Locale.IsUTF8(c.s) == true, 'IsUTF8 ' .. i)
  check(Locale.IsNilOrWhitespace(c.s) == c.ws, 'IsNilOrWhitespace ' .. i)
  for _, p in ipairs(c.subs) do
    local first, last = p[1] or nil, p[2] or nil
    check(Locale.SubString(c.s, first, last) == p[3],
          'SubString ' .. i .. ' ' .. tostring(p[1]) .. ' ' .. tostring(p[2]))
  end
end
r = table.concat(failures, '; ') .. '|' .. checked""")
    sys.stdout.write("\n".join(out))


main()
