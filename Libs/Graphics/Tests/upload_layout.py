#!/usr/bin/env python3
"""Upload-buffer layout of a texture, worked out independently of the code under test.

Rows of a subresource are 256-byte aligned; each subresource starts at a 512-byte aligned
offset; block-compressed formats count rows of blocks. Arguments:
  element_bytes block_size width height depth_or_array mips dimension(2d|3d) base_offset
Prints one line "offset row_pitch rows row_size depth" per subresource, then "total N".
"""
import sys


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def main(argv):
    element, block, width, height, count, mips, dimension, base = argv
    element, block, width, height, count, mips, base = map(int, (element, block, width, height, count, mips, base))
    volume = dimension == "3d"
    slices = 1 if volume else count
    offset = 0
    total = 0
    for slice_index in range(slices):
        for mip in range(mips):
            w = max(width >> mip, 1)
            h = max(height >> mip, 1)
            d = max(count >> mip, 1) if volume else 1
            row_size = -(-w // block) * element
            rows = -(-h // block)
            pitch = align(row_size, 256)
            offset = align(offset, 512)
            print(base + offset, pitch, rows, row_size, d)
            total = offset + pitch * (rows * d - 1) + row_size
            offset += pitch * rows * d
    print("total", total)


if __name__ == "__main__":
    main(sys.argv[1:])
