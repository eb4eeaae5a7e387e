"""Python's zlib as the independent side of the compression tests.

zlib_check.py inflate IN OUT        writes zlib.decompress(IN) to OUT
zlib_check.py deflate IN PREFIX     writes zlib.compress(IN, level) to PREFIX.<level>, levels 0-9
"""
import sys
import zlib


def main(argv):
    command, source, target = argv[1], argv[2], argv[3]
    with open(source, "rb") as f:
        data = f.read()
    if command == "inflate":
        with open(target, "wb") as f:
            f.write(zlib.decompress(data))
    elif command == "deflate":
        for level in range(10):
            with open("%s.%d" % (target, level), "wb") as f:
                f.write(zlib.compress(data, level))
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
