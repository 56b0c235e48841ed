// Writes the .xls fixtures of the workbook tests (BIFF8) with the npm package
// "xlsx":  cd tests/data && NODE_PATH=<folder with node_modules> node make-xls.js
// The files are kept in the repository; this script only remakes them.
const XLSX = require('xlsx');

function values(secondRows) {
  const ws = {};
  const set = (ref, cell) => { ws[ref] = cell; };
  const head = ['货号', '数量', '单价', '日期', '样品', '金额', '代码'];
  head.forEach((h, i) => set(XLSX.utils.encode_cell({ r: 0, c: i }), { t: 's', v: h }));
  set('A2', { t: 's', v: 'JT10443' });
  set('B2', { t: 'n', v: 12 });
  set('C2', { t: 'n', v: 3.25 });
  set('D2', { t: 'n', v: 46096, z: 'yyyy-mm-dd' });            // 2026-03-15
  set('E2', { t: 'b', v: true });
  set('F2', { t: 'n', v: 39, f: 'B2*C2' });
  set('G2', { t: 's', v: '007' });
  set('A3', { t: 's', v: '中文名' });
  set('B3', { t: 'n', v: -5 });
  set('C3', { t: 'n', v: 0.1 });
  set('D3', { t: 'n', v: 46096.6041666667, z: 'yyyy-mm-dd hh:mm:ss' }); // 14:30
  set('E3', { t: 'b', v: false });
  set('F3', { t: 's', v: '中文名x', f: 'A3&"x"' });
  set('G3', { t: 's', v: '00123' });
  set('A5', { t: 's', v: 'last' });
  ws['!ref'] = 'A1:G5';
  // A workbook stream under 4096 bytes lies in the compound file's mini stream,
  // where FreeXL cannot read it as this package writes it: values.xls has a
  // longer second sheet, values-small.xls not.
  const rows = [['second']];
  for (let i = 1; i < secondRows; i++) rows.push([null, i]);
  const second = XLSX.utils.aoa_to_sheet(rows);
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, '数据');
  XLSX.utils.book_append_sheet(wb, second, '第二页');
  return wb;
}

XLSX.writeFile(values(400), 'values.xls', { bookType: 'biff8' });
XLSX.writeFile(values(1), 'values-small.xls', { bookType: 'biff8' });

// Booleans, errors and formulas (with their results) as a spreadsheet program
// saves them: the package's BIFF writer keeps no formulas, so this one is saved
// as .xls by LibreOffice Calc from an .xlsx written here. Constants and
// formulas in one row each kind: the formulas' cached results are what is read.
function formulas() {
  const ws = {};
  const cells = {
    A1: { t: 'b', v: true }, B1: { t: 'b', v: false }, C1: { t: 'e', v: 0x2A },
    D1: { t: 's', v: 'TRUE' }, E1: { t: 'n', v: 1 }, F1: { t: 'n', v: 0 },
    A2: { t: 'b', v: true, f: '1<2' }, B2: { t: 'b', v: false, f: '1>2' },
    C2: { t: 'e', v: 0x2A, f: 'NA()' }, D2: { t: 'e', v: 0x07, f: '1/0' },
    E2: { t: 'b', v: true, f: 'A1' }, F2: { t: 'n', v: 1, f: 'E1+0' },
    A3: { t: 's', v: '007', f: '"00"&"7"' }, B3: { t: 'n', v: 46096, f: 'DATE(2026,3,15)', z: 'yyyy-mm-dd' },
    C3: { t: 'n', v: 6.5, f: '3.25*2' }, D3: { t: 's', v: '中文', f: 'LEFT("中文名",2)' },
    E3: { t: 's', v: '', f: '""' }, F3: { t: 'n', v: 0, f: 'F1' },
  };
  Object.assign(ws, cells);
  ws['!ref'] = 'A1:F3';
  // The second sheet keeps the workbook stream out of the mini stream.
  const rows = [['fill']];
  for (let i = 1; i < 400; i++) rows.push([i]);
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, '公式');
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), '填充');
  return wb;
}

XLSX.writeFile(formulas(), 'formulas.xlsx');
require('child_process').execFileSync('soffice', ['--headless', '--convert-to', 'xls', 'formulas.xlsx']);
require('fs').unlinkSync('formulas.xlsx');

// The demo price list in the old format, from the .xlsx the demo writes
// (argument: its path).
if (process.argv[2]) {
  const wb = XLSX.readFile(process.argv[2], { cellFormula: true, cellNF: true });
  XLSX.writeFile(wb, process.argv[3] || 'pricelist.xls', { bookType: 'biff8' });
}
