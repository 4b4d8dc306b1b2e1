// Tests of the map page's pure helpers (resources/studio/map-helpers.js),
// run with node by MapPageScriptTest.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');

const H = require(process.argv[2] || path.join(__dirname, '../../resources/studio/map-helpers.js'));

const ramp2 = [[0, 0, 0], [100, 200, 40]];
const cfgOf = (scale, ramp) => H.settings({ ramp: ramp || ramp2, opt: { scale } });
const close = (a, b, msg) => {
  assert.equal(a.length, b.length, msg);
  a.forEach((x, i) => assert.ok(Math.abs(x - b[i]) < 1e-9, `${msg}: [${a}] vs [${b}]`));
};
let passed = 0;
function test(name, fn) {
  try { fn(); passed++; } catch (e) { console.error(`FAIL ${name}\n${e.stack}`); process.exitCode = 1; }
}

test('numbers', () => {
  const cases = [[12, 12], ['12.5', 12.5], [' 7 ', 7], ['', null], ['abc', null], [null, null],
    [undefined, null], [true, null], [NaN, null], [Infinity, null], ['Infinity', null], ['-3e2', -300]];
  for (const [v, want] of cases) assert.equal(H.num(v), want, `num(${JSON.stringify(v)})`);
});

test('derived settings and defaults', () => {
  const d = H.settings({ ramp: [[1, 2, 3]], opt: {} });
  assert.deepEqual(d.ramp, H.DEFAULT_RAMP, 'one stop gives the default ramp');
  assert.equal(d.fillAlpha, 217);
  assert.equal(d.strokeAlpha, 38);
  assert.equal(d.baseRadius, 6);
  const e = H.settings({ ramp: ramp2, opt: { fillOpacity: 0.5, strokeOpacity: 0, radius: 0.2 } });
  assert.equal(e.fillAlpha, 128);
  assert.equal(e.strokeAlpha, 0);
  assert.equal(e.baseRadius, 1);
});

test('colour of a position', () => {
  const cases = [
    // scale, t, alpha, expected
    ['linear', 0.25, undefined, [50, 100, 20, 217]],    // sqrt(0.25) = 0.5
    ['linear', 2, 10, [100, 200, 40, 10]],             // clamped to 1
    ['linear', -1, undefined, [0, 0, 0, 217]],
    ['bogus', 0.25, undefined, [50, 100, 20, 217]],     // any other scale is linear
    ['quantile', 0.25, 99, [25, 50, 10, 99]],          // no square root
    ['quantize', 0.49, undefined, [0, 0, 0, 217]],      // stop floor(0.49*2) = 0
    ['quantize', 0.5, undefined, [100, 200, 40, 217]],
    ['quantize', 1, undefined, [100, 200, 40, 217]],    // min(n-1, n)
  ];
  for (const [scale, t, a, want] of cases) close(H.colorAt(t, a, cfgOf(scale)), want, `${scale} ${t}`);
  // Five stops: position 0.55 under quantile falls between stops 2 and 3.
  const c = H.colorAt(0.55, undefined, cfgOf('quantile', H.DEFAULT_RAMP));
  const f = 0.55 * 4 - 2;
  close(c, [33 + (94 - 33) * f, 145 + (201 - 145) * f, 140 + (98 - 140) * f, 217], 'between stops, not rounded');
});

test('value domain and normalisation', () => {
  const rows = [{ v: '12.5' }, { v: 2.5 }, { v: '' }, { v: 'n/a' }, {}];
  const s = { val: 'v', rows, opt: { scale: 'linear' } };
  const dom = H.domain(s, H.settings(s));
  assert.deepEqual([dom.vmin, dom.vmax, dom.span, dom.sorted], [2.5, 12.5, 10, null]);
  assert.equal(H.normalise('12.5', dom), 1);
  assert.equal(H.normalise(7.5, dom), 0.5);
  assert.equal(H.normalise('', dom), null);
  assert.equal(H.normalise('x', dom), null);

  const none = H.domain({ val: '', rows, opt: {} }, H.settings({}));
  assert.deepEqual([none.vmin, none.vmax, none.span], [0, 1, 1], 'no value column: 0 to 1');

  const geo = { type: 'FeatureCollection', features: [{ properties: { v: 40 } }, { properties: null }] };
  const withGeo = H.domain({ val: 'v', rows: [{ v: 10 }], geojson: geo, opt: {} }, H.settings({}));
  assert.deepEqual([withGeo.vmin, withGeo.vmax], [10, 40], 'feature properties count too');
});

test('quantile ranks, ties and single values', () => {
  const q = vals => {
    const s = { val: 'v', rows: vals.map(v => ({ v })), opt: { scale: 'quantile' } };
    return H.domain(s, H.settings(s));
  };
  const dom = q([5, 1, 3, 3, 9]);
  assert.deepEqual(dom.sorted, [1, 3, 3, 5, 9]);
  const cases = [[1, 0], [3, 0.5], [5, 0.75], [9, 1], [0, 0], [4, 0.5], [100, 1]];
  for (const [v, want] of cases) assert.equal(H.normalise(v, dom), want, `rank of ${v}`);

  const single = q([42]);
  assert.equal(single.sorted, null, 'one value: the linear rule');
  assert.equal(single.span, 1e-9);
  assert.equal(H.normalise(42, single), 0);

  const equal = q([7, 7, 7]);
  for (const v of [7, 7, 7]) assert.equal(H.normalise(v, equal), 1, 'equal values all take position 1');
});

test('camera bounds', () => {
  const pts = H.bounds({ layer: 'points', lat: 'la', lng: 'lo',
    rows: [{ la: -33.9, lo: 151.2 }, { la: '-37.8', lo: '144.9' }, { la: null, lo: 10 }, { la: 'x', lo: 1 }] });
  assert.deepEqual(pts, { minLng: 144.9, minLat: -37.8, maxLng: 151.2, maxLat: -33.9 });
  assert.ok(H.fits(pts));

  const arcs = H.bounds({ layer: 'arcs', slat: 'a', slng: 'b', dlat: 'c', dlng: 'd',
    rows: [{ a: 1, b: 2, c: 3, d: 4 }] });
  assert.deepEqual(arcs, { minLng: 2, minLat: 1, maxLng: 4, maxLat: 3 });

  const h3 = H.bounds({ layer: 'h3', rows: [{ h: 'x' }] });
  assert.equal(H.fits(h3), false, 'h3 rows without a centre add nothing');
  // With h3-js in the page, a row's cell gives its centre.
  globalThis.h3 = { cellToLatLng: (c) => { if (c !== '85283473fffffff') throw new Error('bad cell'); return [37.3, -122.0]; } };
  try {
    const cells = H.bounds({ layer: 'h3', h3: 'h', rows: [{ h: '85283473fffffff' }, { h: 'nonsense' }, { h: 7 }] });
    assert.deepEqual(cells, { minLng: -122.0, minLat: 37.3, maxLng: -122.0, maxLat: 37.3 });
    const cellLabels = H.labelItems({ layer: 'h3', h3: 'h', opt: { labelField: 'n' },
      rows: [{ n: 'a', h: '85283473fffffff' }, { n: 'b', h: 'nonsense' }] });
    assert.deepEqual(cellLabels, [{ position: [-122.0, 37.3], text: 'a' }]);
  } finally {
    delete globalThis.h3;
  }

  const geo = H.bounds({ layer: 'geojson', rows: [], geojson: { type: 'FeatureCollection', features: [
    { geometry: { type: 'MultiPolygon', coordinates: [[[[10, 20], [11, 21], [12, 19], [10, 20]]]] } },
    { geometry: { type: 'Point', coordinates: [-5, 50, 100] } },
    { geometry: null },
  ] } });
  assert.deepEqual(geo, { minLng: -5, minLat: 19, maxLng: 12, maxLat: 50 });

  const one = H.bounds({ layer: 'points', lat: 'la', lng: 'lo', rows: [{ la: 1, lo: 2 }] });
  assert.ok(H.fits(one), 'a single point still fits');
  assert.equal(H.fits(H.bounds({ layer: 'points', rows: [] })), false, 'no rows: the default view');
});

test('label colour', () => {
  const cases = [['#ff8000', [255, 128, 0, 235]], ['00FF7f', [0, 255, 127, 235]], ['#fff', [255, 255, 255, 235]],
    ['', [255, 255, 255, 235]], ['#zzzzzz', [255, 255, 255, 235]], [undefined, [255, 255, 255, 235]]];
  for (const [text, want] of cases) assert.deepEqual(H.labelColor(text), want, String(text));
});

test('labels: items per kind and the 400 limit', () => {
  const rowsOf = n => Array.from({ length: n }, (_, i) => ({ la: i % 80, lo: i % 170, name: 'p' + i }));
  const kindsOf = s => H.layers(s).map(l => l.props.id);
  const base = { layer: 'points', lat: 'la', lng: 'lo', val: '', opt: { labelField: 'name' } };
  assert.deepEqual(kindsOf({ ...base, rows: rowsOf(400) }), ['pts', 'labels']);
  assert.deepEqual(kindsOf({ ...base, rows: rowsOf(401) }), ['pts'], '401 items: no labels');
  assert.deepEqual(kindsOf({ ...base, rows: [{ la: 1, lo: 2, name: '' }] }), ['pts'], 'no label values: none');

  const labels = H.layers({ ...base, rows: rowsOf(2), opt: { labelField: 'name', labelSize: 0, labelColor: '#fff' } })[1].props;
  assert.equal(labels.getSize, 11);
  assert.deepEqual(labels.getColor, [255, 255, 255, 235]);
  assert.equal(labels.fontFamily, '-apple-system, Helvetica, sans-serif');
  assert.equal(labels.fontWeight, 600);
  assert.deepEqual(labels.getPixelOffset, [0, -4]);
  assert.deepEqual(labels.outlineColor, [0, 0, 0, 160]);
  assert.equal(labels.getAlignmentBaseline, 'bottom');

  const h3Items = H.labelItems({ layer: 'h3', opt: { labelField: 'n' },
    rows: [{ n: 'a', __lat: 1, __lng: 2 }, { n: 'b' }] });
  assert.deepEqual(h3Items, [{ position: [2, 1], text: 'a' }]);
  const geoItems = H.labelItems({ layer: 'geojson', opt: { labelField: 'n' }, rows: [], geojson: { features: [
    { geometry: { type: 'Point', coordinates: [5, 6] }, properties: { n: 3 } },
    { geometry: { type: 'Polygon', coordinates: [] }, properties: { n: 4 } }] } });
  assert.deepEqual(geoItems, [{ position: [5, 6], text: '3' }]);
  assert.deepEqual(H.labelItems({ layer: 'arcs', opt: { labelField: 'n' }, rows: [{ n: 1, lo: 1 }] }), []);
});

test('layer settings per kind', () => {
  const rows = [{ la: 1, lo: 2, v: 0 }, { la: 3, lo: 4, v: 100 }, { la: 5, lo: 6, v: 'x' }, { la: null, lo: 1, v: 1 }];
  const s = (layer, opt, extra) => ({ layer, rows, lat: 'la', lng: 'lo', val: 'v', ramp: ramp2,
    opt: Object.assign({ scale: 'linear' }, opt), ...extra });

  const pts = H.layers(s('points', { sizeByValue: true, radius: 10 }))[0].props;
  assert.equal(pts.data.length, 3, 'rows without a position are left out');
  assert.deepEqual(pts.data.map(pts.getRadius), [30, 250, 30 + 0.3 * 220]);
  assert.deepEqual([pts.radiusMinPixels, pts.radiusMaxPixels, pts.radiusUnits], [6, 50, 'meters']);
  close(pts.getFillColor(rows[2]), H.colorAt(0.55, undefined, H.settings(s('points', {}))), 'missing value');
  assert.deepEqual(pts.getLineColor, [0, 0, 0, 38]);
  assert.equal(H.layers(s('points', { strokeOpacity: 0 }))[0].props.stroked, false);
  assert.equal(H.layers({ ...s('points', {}), val: '' })[0].props.getRadius(rows[0]), 60);
  assert.equal(H.layers(s('points', {}))[0].props.radiusMaxPixels, 24);

  const heat = H.layers(s('heatmap', { radius: 1 }))[0].props;
  assert.equal(heat.radiusPixels, 12);
  assert.equal(heat.intensity, 1.1);
  assert.equal(heat.debounceTimeout, 0, 'weights follow the fitted camera at once');
  assert.deepEqual(heat.colorRange.map(c => c[3]), [40, 120, 180, 220, 240, 255]);
  assert.deepEqual([{ v: -5 }, { v: 'x' }, { v: 3 }].map(heat.getWeight), [0, 1, 3]);

  const h3rows = [{ cell: '85283473fffffff', v: 10 }, { cell: '', v: 1 }, { v: 2 }];
  const h3 = H.layers({ layer: 'h3', rows: h3rows, h3: 'cell', val: '', ramp: ramp2,
    opt: { elevation: 1000, coverage: 0.1 } })[0].props;
  assert.equal(h3.data.length, 1, 'rows without a cell are left out');
  assert.deepEqual([h3.extruded, h3.coverage, h3.opacity, h3.getElevation(h3rows[0])], [true, 0.3, 0.85, 500]);
  assert.equal(H.layers({ layer: 'h3', rows: [], opt: { coverage: 5, elevation: -1 } })[0].props.extruded, false);

  const arcRows = [{ a: 1, b: 2, c: 3, d: 4, v: 10 }, { a: 1, b: 2, c: 3, d: 4, v: 'x' }];
  const arcSpec = (val, opt) => ({ layer: 'arcs', rows: arcRows, slat: 'a', slng: 'b', dlat: 'c', dlng: 'd', val,
    ramp: ramp2, opt: Object.assign({ radius: 10 }, opt) });
  assert.equal(H.layers(arcSpec('', {}))[0].props.getWidth(arcRows[0]), 5);
  assert.deepEqual(arcRows.map(H.layers(arcSpec('v', {}))[0].props.getWidth), [3, 4], 'single value 0; missing +1');
  assert.equal(H.layers(arcSpec('', { sizeByValue: true }))[0].props.getWidth(arcRows[0]), 4);
  assert.equal(H.layers(arcSpec('', {}))[0].props.getSourceColor[3], 247);

  const geo = { type: 'FeatureCollection', features: [] };
  const g = H.layers({ layer: 'geojson', rows: [], geojson: geo, val: '', opt: {} })[0].props;
  assert.deepEqual([g.id, g.opacity, g.getPointRadius, g.pointRadiusMaxPixels, g.getLineColor[3]], ['geo', 0.95, 50, 18, 40]);
  assert.deepEqual(H.layers({ layer: 'geojson', rows: [], opt: {} }), [], 'no document: no layer');
  assert.deepEqual(H.layers({ layer: 'choropleth', rows, opt: {} }), [], 'another kind: no layer');
});

console.log(`${passed} map helper tests passed`);
