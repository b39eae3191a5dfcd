# Reads exported files back with Python's own readers and prints what they hold as JSON: CSV through the csv
# module, workbooks through zipfile (every member's CRC checked) and ElementTree (every XML part parsed), SVG
# through ElementTree. Cell strings are decoded from the _xHHHH_ escape as spreadsheets decode them.
import csv, io, json, re, sys, zipfile
import xml.etree.ElementTree as ET

M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'


def unescape(text):
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), text)


def column(ref):
    n = 0
    for ch in re.match('[A-Z]+', ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1


def workbook(path, r):
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    if bad:
        r['errors'].append('bad CRC in ' + bad)
    parts = {}
    for name in z.namelist():
        if name.endswith('.xml') or name.endswith('.rels'):
            try:
                parts[name] = ET.fromstring(z.read(name))
            except ET.ParseError as e:
                r['errors'].append(name + ': ' + str(e))
    shared = []
    if 'xl/sharedStrings.xml' in parts:
        for si in parts['xl/sharedStrings.xml'].findall(M + 'si'):
            shared.append(unescape(''.join(t.text or '' for t in si.iter(M + 't'))))
    targets = {x.get('Id'): x.get('Target') for x in parts['xl/_rels/workbook.xml.rels']}
    r['sheets'] = []
    r['formulas'] = 0
    for sheet in parts['xl/workbook.xml'].find(M + 'sheets'):
        rows = []
        for row in parts['xl/' + targets[sheet.get(R + 'id')]].iter(M + 'row'):
            cells = {}
            for c in row.findall(M + 'c'):
                if c.find(M + 'f') is not None:
                    r['formulas'] += 1
                v = c.find(M + 'v')
                kind = c.get('t') or 'n'
                if kind == 's':
                    value = shared[int(v.text)]
                elif kind == 'inlineStr':
                    value = unescape(''.join(t.text or '' for t in c.iter(M + 't')))
                else:
                    value = v.text if v is not None else ''
                cells[column(c.get('r'))] = [value, kind]
            rows.append([cells.get(i, ['', '']) for i in range(max(cells) + 1 if cells else 0)])
        r['sheets'].append({'name': sheet.get('name'), 'rows': rows})
    r['chartTexts'] = [t.text or '' for name, part in parts.items() if name.startswith('xl/charts/')
                       for t in part.iter(A + 't')]


out = {}
for path in sys.argv[1:]:
    r = {'errors': []}
    try:
        if path.endswith('.csv'):
            data = open(path, 'rb').read()
            r['bom'] = data.startswith(b'\xef\xbb\xbf')
            r['rows'] = list(csv.reader(io.StringIO(data.decode('utf-8-sig'), newline='')))
        elif path.endswith('.svg'):
            root = ET.parse(path).getroot()
            r['texts'] = [''.join(e.itertext()) for e in root.iter() if e.tag.endswith('}text')]
        else:
            workbook(path, r)
    except Exception as e:
        r['errors'].append(type(e).__name__ + ': ' + str(e))
    out[path] = r
sys.stdout.write(json.dumps(out, ensure_ascii=True))
