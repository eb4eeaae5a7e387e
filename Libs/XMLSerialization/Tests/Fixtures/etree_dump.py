#!/usr/bin/env python3
"""For each file named on the command line, prints a line "== <path>" and then every
element of the file as Python's xml.etree sees it, one line each:
depth, tag, attributes (name=value, document order) and the element's first text, stripped
of space, tab, CR and LF. Backslash, newline, tab and CR are escaped. Prints PARSE-ERROR
when the parser rejects the file."""
import sys
import xml.etree.ElementTree as ET


def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t').replace('\r', '\\r')


def walk(element, depth, out):
    text = (element.text or '').strip(' \t\r\n')
    attrs = ' '.join('%s=%s' % (k, esc(v)) for k, v in element.attrib.items())
    out.append('%d\t%s\t%s\t%s' % (depth, element.tag, attrs, esc(text)))
    for child in element:
        walk(child, depth + 1, out)


def dump(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return 'PARSE-ERROR\n'
    out = []
    walk(root, 0, out)
    return '\n'.join(out) + '\n'


def main():
    for path in sys.argv[1:]:
        sys.stdout.buffer.write(('== %s\n' % path + dump(path)).encode('utf-8'))


main()
