// Tests of the map page script (resources/studio/map-page.js) with stand-in
// map and layer libraries and a hand-driven clock, run with node by
// MapPageScriptTest: error texts, the ready timers, the camera and the
// offline fallback style.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const dir = process.argv[2] || path.join(__dirname, '../../resources/studio');
const helpersText = fs.readFileSync(path.join(dir, 'map-helpers.js'), 'utf8');
const pageText = fs.readFileSync(path.join(dir, 'map-page.js'), 'utf8');

// A page with stand-in libraries. `opts.mapThrows` makes the map
// constructor throw; `opts.noDeck` leaves deck.gl out; `opts.setStyleThrows`
// makes setting a style throw.
function makePage(opts = {}) {
  let now = 0;
  const timers = [];
  const consoleLines = [];
  const page = {
    console: {
      log: (...a) => consoleLines.push(a.join(' ')),
      warn: (...a) => consoleLines.push(a.join(' ')),
      error: (...a) => consoleLines.push(a.join(' ')),
    },
    setTimeout: (fn, ms) => { timers.push({ at: now + ms, fn }); return timers.length; },
    clearTimeout: () => {},
    Array, String, Math, Number, Object, JSON, Error, Infinity, NaN, parseFloat, parseInt,
  };
  page.window = page;
  page.self = page;
  const made = { maps: [], layers: [], overlays: [] };
  class FakeMap {
    constructor(o) {
      if (opts.mapThrows) throw new Error('no WebGL context');
      this.options = o;
      this.handlers = {};
      this.onceHandlers = {};
      this.styleLoaded = false;
      this.controls = [];
      this.fitted = null;
      this.styles = [];
      made.maps.push(this);
    }
    on(ev, fn) { (this.handlers[ev] = this.handlers[ev] || []).push(fn); }
    once(ev, fn) { (this.onceHandlers[ev] = this.onceHandlers[ev] || []).push(fn); }
    fire(ev, e) {
      (this.handlers[ev] || []).forEach(f => f(e));
      const once = this.onceHandlers[ev] || [];
      this.onceHandlers[ev] = [];
      once.forEach(f => f(e));
    }
    isStyleLoaded() { return this.styleLoaded; }
    setStyle(s) { if (opts.setStyleThrows) throw new Error('no style'); this.styles.push(s); }
    addControl(c) { this.controls.push(c); }
    fitBounds(b, o) { if (opts.fitThrows) throw new Error('bad box'); this.fitted = { b, o }; }
  }
  page.maplibregl = { Map: FakeMap };
  if (!opts.noDeck) {
    const deck = {};
    for (const t of ['ScatterplotLayer', 'HeatmapLayer', 'H3HexagonLayer', 'ArcLayer', 'GeoJsonLayer', 'TextLayer']) {
      deck[t] = class { constructor(p) { this.type = t; this.props = p; made.layers.push(this); } };
    }
    deck.MapLibreOverlay = class { constructor(p) { this.props = p; made.overlays.push(this); } };
    page.deck = deck;
  }
  vm.createContext(page);
  vm.runInContext(helpersText, page, { filename: 'map-helpers.js' });
  vm.runInContext(pageText, page, { filename: 'map-page.js' });
  return {
    page, made, consoleLines,
    advance(ms) {
      const end = now + ms;
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers.find(t => !t.done && t.at <= end);
        if (!next) break;
        now = next.at;
        next.done = true;
        next.fn();
      }
      now = end;
    },
    get ready() { return page.__korvaneMapReady; },
  };
}

const request = (extra = {}) => Object.assign({
  layer: 'points', rows: [{ la: -33.9, lo: 151.2, v: 1 }, { la: -37.8, lo: 144.9, v: 2 }],
  lat: 'la', lng: 'lo', val: 'v', h3: '', slat: '', slng: '', dlat: '', dlng: '',
  ramp: [], style: 'https://example.invalid/style.json', opt: { radius: 6 },
}, extra);

// Values made inside the page's realm, as plain values of this one.
const plain = v => JSON.parse(JSON.stringify(v));

let passed = 0;
function test(name, fn) {
  try { fn(); passed++; } catch (e) { console.error(`FAIL ${name}\n${e.stack}`); process.exitCode = 1; }
}

test('globals before drawing', () => {
  const p = makePage();
  assert.equal(p.page.__korvaneMapReady, false);
  assert.equal(p.page.__korvaneMapErr, '');
  assert.equal(p.page.__korvaneLog, '');
  assert.equal(typeof p.page.korvaneRenderMap, 'function');
  assert.equal(typeof p.page.__korvaneRender, 'function');
  p.page.onerror('Boom', 'x.js', 17);
  assert.equal(p.page.__korvaneMapErr, 'Boom @17\n');
});

test('the map and its overlay', () => {
  const p = makePage();
  p.page.korvaneRenderMap(request());
  const map = p.made.maps[0];
  const o = map.options;
  assert.deepEqual(plain([o.container, o.center, o.zoom, o.pitch, o.attributionControl, o.interactive]),
    ['map', [134, -26], 3, 0, false, false]);
  assert.equal(o.canvasContextAttributes.preserveDrawingBuffer, true);
  assert.equal(o.style, 'https://example.invalid/style.json');
  const overlay = p.made.overlays[0];
  assert.equal(map.controls[0], overlay);
  assert.equal(overlay.props.interleaved, true);
  assert.deepEqual(plain(overlay.props.deviceProps.webgl), { stencil: true, preserveDrawingBuffer: true });
  assert.deepEqual(plain(overlay.props.layers.map(l => l.props.id)), ['pts']);
  assert.equal(p.page.__korvaneLog, 'init ok; layers=1; rows=2\n');

  const tilted = makePage();
  tilted.page.korvaneRenderMap(request({ layer: 'h3', opt: { elevation: 10 } }));
  assert.equal(tilted.made.maps[0].options.pitch, 45);
  const flat = makePage();
  flat.page.korvaneRenderMap(request({ layer: 'points', opt: { elevation: 10 } }));
  assert.equal(flat.made.maps[0].options.pitch, 0);
});

test('ready: idle 350 ms after load, camera fitted without animation', () => {
  const p = makePage();
  p.page.korvaneRenderMap(request());
  const map = p.made.maps[0];
  map.fire('styledata');
  map.styleLoaded = true;
  map.fire('load');
  assert.deepEqual(plain(map.fitted), { b: [[144.9, -37.8], [151.2, -33.9]], o: { padding: 56, animate: false, maxZoom: 14 } });
  p.advance(5000);
  assert.equal(p.ready, false, 'waits for idle');
  map.fire('idle');
  p.advance(349);
  assert.equal(p.ready, false);
  p.advance(1);
  assert.equal(p.ready, true);
  assert.equal(p.page.__korvaneLog, 'init ok; layers=1; rows=2\nstyledata\nload\n');
});

test('ready: 8 s after load without idle, 12 s after the start without load', () => {
  const a = makePage();
  a.page.korvaneRenderMap(request());
  a.advance(1000);
  a.made.maps[0].fire('load');
  a.advance(7999);
  assert.equal(a.ready, false);
  a.advance(1);
  assert.equal(a.ready, true);

  const b = makePage();
  b.page.korvaneRenderMap(request());
  b.advance(11999);
  assert.equal(b.ready, false);
  b.advance(1);
  assert.equal(b.ready, true);
});

test('map errors: one line each; a failed style falls back and waits for its load, other failures wait 1200 ms', () => {
  const p = makePage();
  p.page.korvaneRenderMap(request());
  const map = p.made.maps[0];
  map.fire('error', { error: new Error('Failed to fetch https://api.mapbox.com/x?access_token=pk.SECRET') });
  p.advance(600);
  map.fire('error', {});
  p.advance(5000);
  assert.equal(p.ready, false, 'the fallback is drawn before the picture is taken');
  assert.equal(p.page.__korvaneMapErr, 'map: Failed to fetch https://api.mapbox.com/x?access_token=[hidden]\nmap: error\n');
  assert.equal(map.styles.length, 1, 'the failed style is replaced once');
  assert.equal(map.styles[0].layers[0].paint['background-color'], '#0e1116');
  map.styleLoaded = true;
  map.fire('load');
  map.fire('idle');
  p.advance(350);
  assert.equal(p.ready, true, 'ready as after any load');

  // Once drawn, a failure (a tile) has the picture taken 1200 ms after the
  // first one, and keeps the style.
  const loaded = makePage();
  loaded.page.korvaneRenderMap(request());
  loaded.made.maps[0].styleLoaded = true;
  loaded.made.maps[0].fire('load');
  loaded.made.maps[0].fire('error', { error: { message: 'tile 404' } });
  loaded.advance(600);
  loaded.made.maps[0].fire('error', { error: { message: 'tile 404' } });
  loaded.advance(599);
  assert.equal(loaded.ready, false);
  loaded.advance(1);
  assert.equal(loaded.ready, true);
  assert.equal(loaded.made.maps[0].styles.length, 0, 'a tile error keeps the style');

  // A fallback that cannot be set: 1200 ms after the first failure.
  const stuck = makePage({ setStyleThrows: true });
  stuck.page.korvaneRenderMap(request());
  stuck.made.maps[0].fire('error', { error: { message: 'style 500' } });
  stuck.advance(1199);
  assert.equal(stuck.ready, false);
  stuck.advance(1);
  assert.equal(stuck.ready, true);
  assert.equal(stuck.page.__korvaneMapErr, 'map: style 500\nmap: no style\n');
});

test('failures that make the page ready at once', () => {
  const init = makePage({ mapThrows: true });
  init.page.korvaneRenderMap(request());
  assert.equal(init.page.__korvaneMapErr, 'map init: no WebGL context\n');
  assert.equal(init.ready, true);

  const render = makePage({ noDeck: true });
  render.page.korvaneRenderMap(request());
  assert.match(render.page.__korvaneMapErr, /^render: .*deck/);
  assert.equal(render.ready, true);
});

test('no data: the default view stands; a fit that throws is ignored', () => {
  const p = makePage();
  p.page.korvaneRenderMap(request({ rows: [] }));
  p.made.maps[0].fire('load');
  assert.equal(p.made.maps[0].fitted, null);
  assert.equal(p.page.__korvaneLog, 'init ok; layers=1; rows=0\nload\n');

  const q = makePage({ fitThrows: true });
  q.page.korvaneRenderMap(request());
  q.made.maps[0].fire('load');
  assert.equal(q.page.__korvaneMapErr, '');
});

test('the console never shows a token', () => {
  const p = makePage();
  p.page.console.error('GET https://api.mapbox.com/t?access_token=pk.SECRET failed', 3);
  p.page.console.warn(new Error('at x?access_token=sk.OTHER'));
  assert.deepEqual(p.consoleLines, ['GET https://api.mapbox.com/t?access_token=[hidden] failed 3',
    'at x?access_token=[hidden]']);
});

console.log(`${passed} map page tests passed`);
