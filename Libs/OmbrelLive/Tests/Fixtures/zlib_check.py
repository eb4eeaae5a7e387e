"""Python's zlib as the independent side of the compression tests.

zlib_check.py inflate IN OUT ...    writes zlib.decompress(IN) to OUT, for each pair
zlib_check.py deflate IN PREFIX     writes zlib.compress(IN, level) to PREFIX.<level>, levels 0-9
"""
import sys
import zlib


def main(argv):
    command = argv[1]
    if command == "inflate":
        for source, target in zip(argv[2::2], argv[3::2]):
            with open(source, "rb") as f:
                data = f.read()
            with open(target, "wb") as f:
                f.write(zlib.decompress(data))
        return 0
    source, target = argv[2], argv[3]
    with open(source, "rb") as f:
        data = f.read()
    if command == "deflate":
        for level in range(10):
            with open("%s.%d" % (target, level), "wb") as f:
                f.write(zlib.compress(data, level))
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
