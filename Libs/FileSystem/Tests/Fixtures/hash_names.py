# Prints the catalog name hash of every argument, one per line, as 8 hex digits.
import sys
import zlib

for name in sys.argv[1:]:
    print("%08X" % (zlib.crc32(name.lower().encode("utf-16-le")) ^ 0xFFFFFFFF))
