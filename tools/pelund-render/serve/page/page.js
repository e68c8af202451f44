// The live preview page: controls built from what the plug-in declared, each change rendered
// by the server, the newest change alone shown.
'use strict';

const token = document.body.dataset.token;
const client = Math.random().toString(36).slice(2);
const $ = (id) => document.getElementById(id);

// What tests and benchmarks read.
const pelund = window.pelund = {
  controls: null, result: null, compare: null, layers: null, command: '',
  renders: 0, shown: 0, lastError: '', timings: [],
  resultBase64() { return bytesToBase64(pelund.result.bytes); },
  layerBase64(name) { return bytesToBase64(pelund.layers[name].bytes); },
  // No render under way or waiting, for the main view and the comparison.
  idle() { return mainRenderer.idle() && compareRenderer.idle(); },
};

function bytesToBase64(bytes) {
  let text = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) text += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
  return btoa(text);
}

function api(path, fields = {}) {
  const query = new URLSearchParams({token, ...fields});
  return `${path}?${query}`;
}

async function failure(response) {
  return `${response.status}: ${(await response.text()).trim()}`;
}

// The answer's JSON header and its images, each as raw bytes at its depth.
function readBundle(buffer) {
  const length = new DataView(buffer).getUint32(0, true);
  const header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
  const start = 4 + length;
  header.images = header.images.map((image) => ({...image, bytes: new Uint8Array(buffer, start + image.offset, image.bytes)}));
  return header;
}

function channels(image) {
  const b = image.bytes;
  if (image.depth === 8) return b;
  if (image.depth === 16) return new Uint16Array(b.buffer, b.byteOffset, b.length / 2);
  return new Float32Array(b.buffer, b.byteOffset, b.length / 4);
}

// 8-bit straight RGBA for the canvas; 16-bit and float values scaled from the host's ranges.
function displayPixels(image) {
  if (image.depth === 8) return new Uint8ClampedArray(image.bytes.buffer, image.bytes.byteOffset, image.bytes.length);
  const values = channels(image);
  const out = new Uint8ClampedArray(values.length);
  const scale = image.depth === 16 ? 255 / 32768 : 255;
  for (let i = 0; i < values.length; ++i) out[i] = Math.round(values[i] * scale);
  return out;
}

function draw(canvas, image) {
  canvas.width = Math.max(1, image.width);
  canvas.height = Math.max(1, image.height);
  if (image.width > 0 && image.height > 0)
    canvas.getContext('2d').putImageData(new ImageData(displayPixels(image), image.width, image.height), 0, 0);
  canvas.style.left = `${image.originX}px`;
  canvas.style.top = `${image.originY}px`;
}

// ---- Controls, from the plug-in's declarations ----

function buildControl(param) {
  const row = document.createElement('label');
  row.className = 'control';
  row.dataset.index = param.index;
  const name = document.createElement('span');
  name.textContent = param.name || '';
  row.append(name);
  let input;
  if (param.kind === 'popup') {
    input = document.createElement('select');
    for (const item of param.items) {
      const option = document.createElement('option');
      option.value = item.number;
      if (item.divider) {
        option.disabled = true;
        option.className = 'divider';
        option.textContent = '────────────';
      } else {
        option.textContent = item.text;
      }
      input.append(option);
    }
    input.value = param.default;
  } else if (param.kind === 'slider') {
    input = document.createElement('input');
    input.type = 'range';
    input.min = param.sliderMin;
    input.max = param.sliderMax;
    input.step = Math.pow(10, -param.precision);
    input.value = param.default;
    const number = document.createElement('output');
    number.id = `${param.field}-value`;
    number.textContent = Number(param.default).toFixed(param.precision);
    input.addEventListener('input', () => { number.textContent = Number(input.value).toFixed(param.precision); });
    row.append(input, number);
  } else if (param.kind === 'checkbox') {
    input = document.createElement('input');
    input.type = 'checkbox';
    input.checked = param.default;
    name.textContent = param.label || param.name;
  } else {
    return null;
  }
  input.id = param.field;
  input.dataset.field = param.field;
  if (param.kind !== 'slider') row.append(input);
  input.addEventListener(param.kind === 'slider' ? 'input' : 'change', changed);
  return row;
}

function fieldValue(param) {
  const input = $(param.field);
  if (param.kind === 'checkbox') return input.checked ? 'on' : 'off';
  if (param.kind === 'slider') {
    const text = Number(input.value).toFixed(param.precision);
    return text.includes('.') ? text.replace(/\.?0+$/, '') : text;
  }
  return input.value;
}

function effectFields() {
  const fields = {};
  for (const param of pelund.controls.params) fields[param.field] = fieldValue(param);
  return fields;
}

function layerFields() {
  const fields = {input: $('input').value, original: $('original').value};
  for (const id of ['input-origin', 'original-origin', 'input-layer', 'original-layer']) if ($(id).value.trim()) fields[id] = $(id).value.trim();
  if ($('depth').value) fields.depth = $('depth').value;
  if ($('downsample').value !== '1') fields.downsample = $('downsample').value;
  if (!$('frame-row').hidden) fields.frame = $('frame').dataset.number;
  return fields;
}

function requestFields() {
  return {...layerFields(), ...effectFields(), output: $('output').value};
}

function showUi(ui) {
  for (const row of document.querySelectorAll('.control')) {
    const greyed = ui.disabled[Number(row.dataset.index)];
    row.classList.toggle('greyed', greyed);
    row.querySelector('[data-field]').disabled = greyed;
  }
}

// ---- Rendering: one request in flight; changes meanwhile are sent as one when it returns ----

function makeRenderer(name, fieldsOf, shown) {
  let inFlight = false, pending = false, seq = 0, changedAt = 0;
  async function send() {
    pending = false;
    inFlight = true;
    const sentChangeAt = changedAt;
    const fields = {...fieldsOf(), client: `${client}-${name}`, seq: String(++seq)};
    try {
      const response = await fetch(api('/api/render', fields));
      if (!response.ok) {
        if (response.status !== 409 && !pending) showError(await failure(response));
      } else if (!pending) {
        const bundle = readBundle(await response.arrayBuffer());
        shown(bundle, sentChangeAt);
      }
    } catch (error) {
      showError(String(error));
    }
    inFlight = false;
    if (pending) send();
  }
  return {
    idle() { return !inFlight && !pending; },
    request() {
      changedAt = performance.now();
      pending = true;
      if (!inFlight) send();
    },
  };
}

function layersChosen() { return $('input').value && $('original').value; }

const mainRenderer = makeRenderer('main', requestFields, (bundle, changedAt) => {
  const image = bundle.images[0];
  pelund.result = image;
  pelund.command = bundle.command;
  draw($('result-canvas'), image);
  if (pelund.shown === 0) fitView(image);
  showExtent(image);
  showUi(bundle.ui);
  $('command').textContent = bundle.command;
  requestAnimationFrame(() => {
    const roundTrip = performance.now() - changedAt;
    pelund.timings.push({renderMs: bundle.renderMs, shownMs: roundTrip});
    pelund.shown += 1;
    $('timing').textContent = `render ${bundle.renderMs.toFixed(1)} ms, shown ${roundTrip.toFixed(0)} ms after the change; ` +
      `${image.width} x ${image.height} at (${image.originX}, ${image.originY}), ${image.depth === 32 ? 'float' : image.depth + '-bit'}`;
    setStatus('ready');
  });
  clearError();
});

const compareRenderer = makeRenderer('compare', () => ({...requestFields(), mode: $('compare-mode').value}), (bundle) => {
  pelund.compare = bundle.images[0];
  draw($('compare-canvas'), pelund.compare);
  applyCompare();
});

function render() {
  if (!layersChosen()) return;
  setStatus('rendering');
  pelund.renders += 1;
  mainRenderer.request();
  if ($('compare-with').value === 'mode') compareRenderer.request();
}

// A render's answer carries the greying; without layers to render, the UI update alone is asked.
async function changed() {
  if (layersChosen()) return render();
  try {
    const response = await fetch(api('/api/ui', effectFields()));
    if (response.ok) showUi(await response.json());
    else showError(await failure(response));
  } catch (error) {
    showError(String(error));
  }
}

async function loadLayers() {
  if (!layersChosen()) return;
  const response = await fetch(api('/api/layers', layerFields()));
  if (!response.ok) return showError(await failure(response));
  const bundle = readBundle(await response.arrayBuffer());
  pelund.layers = {input: bundle.images[0], original: bundle.images[1]};
  if ($('compare-with').value === 'input') {
    pelund.compare = pelund.layers.input;
    draw($('compare-canvas'), pelund.compare);
    applyCompare();
  }
}

function layersChanged() {
  updateFrames();
  loadLayers();
  render();
}

// ---- Files and sequences ----

let files = [];
async function loadFiles() {
  const response = await fetch(api('/api/files'));
  if (!response.ok) return showError(await failure(response));
  const listing = await response.json();
  files = listing.files;
  for (const id of ['input', 'original']) {
    const select = $(id);
    select.replaceChildren(new Option('(choose)', ''));
    for (const file of files) select.append(new Option(file.frames.length ? `${file.name} [${file.frames.length} frames]` : file.name, file.name));
  }
  const box = $('thumbnails');
  box.replaceChildren();
  for (const file of files.slice(0, 60)) box.append(thumbnail(file));
}

function thumbnail(file) {
  const figure = document.createElement('figure');
  const canvas = document.createElement('canvas');
  const caption = document.createElement('figcaption');
  caption.textContent = file.name.split('/').pop();
  const asInput = document.createElement('button');
  asInput.textContent = 'input';
  asInput.addEventListener('click', () => { $('input').value = file.name; layersChanged(); });
  const asOriginal = document.createElement('button');
  asOriginal.textContent = 'original';
  asOriginal.addEventListener('click', () => { $('original').value = file.name; layersChanged(); });
  figure.append(canvas, caption, asInput, asOriginal);
  const fields = {file: file.name};
  if (file.frames.length) fields.frame = file.frames[0];
  fetch(api('/api/thumb', fields)).then((r) => (r.ok ? r.arrayBuffer() : null)).then((buffer) => {
    if (!buffer) return;
    const image = readBundle(buffer).images[0];
    draw(canvas, {...image, originX: 0, originY: 0});
    canvas.style.position = 'static';
  });
  return figure;
}

function framesOf(name) {
  const file = files.find((f) => f.name === name);
  return file ? file.frames : [];
}

function updateFrames() {
  const a = framesOf($('input').value), b = framesOf($('original').value);
  const frames = a.length ? (b.length ? a.filter((f) => b.includes(f)) : a) : b;
  pelund.frames = frames;
  $('frame-row').hidden = frames.length === 0;
  if (!frames.length) return;
  const slider = $('frame');
  slider.min = 0;
  slider.max = frames.length - 1;
  if (Number(slider.dataset.position || 0) > frames.length - 1) slider.dataset.position = 0;
  slider.value = slider.dataset.position || 0;
  $('frame').dataset.frames = JSON.stringify(frames);
  syncFrame();
}

// The slider moves over the frames found; the request carries the frame number.
function syncFrame() {
  const frames = JSON.parse($('frame').dataset.frames || '[]');
  const number = frames[Number($('frame').value)];
  $('frame-number').textContent = number;
  $('frame').dataset.position = $('frame').value;
  $('frame').dataset.number = number;
}

// ---- View: zoom, pan, readout, extent, compare ----

const view = {scale: 1, x: 20, y: 20};
function applyView() {
  $('stage').style.transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale})`;
}

// The whole image in the view, at most at its own size.
function fitView(image) {
  const bounds = $('view').getBoundingClientRect();
  const MARGIN = 20;
  view.scale = Math.min(1, (bounds.width - 2 * MARGIN) / image.width, (bounds.height - 2 * MARGIN) / image.height);
  view.x = MARGIN - image.originX * view.scale;
  view.y = MARGIN - image.originY * view.scale;
  applyView();
}

function showExtent(image) {
  const box = $('extent');
  box.style.left = `${image.originX}px`;
  box.style.top = `${image.originY}px`;
  box.style.width = `${image.width}px`;
  box.style.height = `${image.height}px`;
}

function valueAt(image, x, y) {
  if (!image) return null;
  const ix = x - image.originX, iy = y - image.originY;
  if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return null;
  const values = channels(image);
  const at = 4 * (iy * image.width + ix);
  const text = (v) => (image.depth === 32 ? v.toPrecision(6) : String(v));
  return `R ${text(values[at])} G ${text(values[at + 1])} B ${text(values[at + 2])} A ${text(values[at + 3])}`;
}

function readout(event) {
  const bounds = $('view').getBoundingClientRect();
  const x = Math.floor((event.clientX - bounds.left - view.x) / view.scale);
  const y = Math.floor((event.clientY - bounds.top - view.y) / view.scale);
  $('readout-position').textContent = `(${x}, ${y})`;
  const layers = pelund.layers || {};
  for (const [id, image] of [['input', layers.input], ['original', layers.original], ['result', pelund.result]])
    $(`readout-${id}`).textContent = `${id}: ${valueAt(image, x, y) ?? '-'}`;
}

let showOther = false;
function applyCompare() {
  const canvas = $('compare-canvas');
  const other = pelund.compare;
  const on = $('compare-with').value !== '' && other;
  canvas.hidden = !on;
  $('compare-mode-row').hidden = $('compare-with').value !== 'mode';
  $('split-row').hidden = $('compare-view').value !== 'split';
  $('toggle').hidden = $('compare-view').value !== 'toggle';
  if (!on) return;
  if ($('compare-view').value === 'split') {
    canvas.style.visibility = 'visible';
    const result = pelund.result || other;
    const left = Math.min(result.originX, other.originX);
    const right = Math.max(result.originX + result.width, other.originX + other.width);
    const splitX = left + ((right - left) * Number($('split').value)) / 100;
    canvas.style.clipPath = `inset(0 0 0 ${Math.max(0, splitX - other.originX)}px)`;
  } else {
    canvas.style.clipPath = 'none';
    canvas.style.visibility = showOther ? 'visible' : 'hidden';
  }
}

function compareChanged() {
  if ($('compare-with').value === 'input' && pelund.layers) pelund.compare = pelund.layers.input;
  else if ($('compare-with').value === 'mode') { pelund.compare = null; compareRenderer.request(); }
  else pelund.compare = null;
  applyCompare();
}

// ---- Status, errors, save ----

function setStatus(text) { $('status').textContent = text; }
function showError(text) {
  pelund.lastError = text;
  $('error').textContent = text;
  setStatus('error');
}
function clearError() { $('error').textContent = ''; }

async function save() {
  $('save-result').textContent = 'saving';
  const response = await fetch(api('/api/save', requestFields()), {method: 'POST'});
  if (!response.ok) {
    $('save-result').textContent = await failure(response);
    return;
  }
  const answer = await response.json();
  $('save-result').textContent = `saved ${answer.saved}`;
  pelund.saved = answer;
}

// Files dropped onto the page join the folder's list; the first fills an empty layer.
async function dropped(event) {
  event.preventDefault();
  for (const file of event.dataTransfer.files) {
    const response = await fetch(api('/api/drop', {name: file.name}), {method: 'POST', body: file});
    if (!response.ok) {
      showError(await failure(response));
      continue;
    }
    const {name} = await response.json();
    await loadFiles();
    const empty = ['input', 'original'].find((id) => !$(id).value);
    if (empty) {
      $(empty).value = name;
      layersChanged();
    }
  }
}

async function start() {
  const response = await fetch(api('/api/controls'));
  if (!response.ok) return showError(await failure(response));
  pelund.controls = await response.json();
  $('effect-name').textContent = `${pelund.controls.effect} live preview`;
  const box = $('controls');
  for (const param of pelund.controls.params) {
    const row = buildControl(param);
    if (row) box.append(row);
  }
  const initial = pelund.controls.initial;
  for (const param of pelund.controls.params) {
    const value = initial[param.field];
    if (value === undefined) continue;
    if (param.kind === 'checkbox') $(param.field).checked = value === 'on';
    else $(param.field).value = value;
    $(param.field).dispatchEvent(new Event('input'));
  }
  if (initial.depth) $('depth').value = initial.depth;
  $('downsample').value = initial.downsample;
  const modeParam = pelund.controls.params.find((p) => p.field === 'mode');
  if (modeParam) {
    $('compare-mode').replaceChildren(...$('mode').cloneNode(true).children);
    $('compare-mode').value = $('mode').value;
  }
  for (const id of ['input', 'original', 'depth']) $(id).addEventListener('change', layersChanged);
  for (const id of ['input-origin', 'original-origin', 'input-layer', 'original-layer', 'downsample']) $(id).addEventListener('change', layersChanged);
  $('frame').addEventListener('input', () => { syncFrame(); loadLayers(); render(); });
  $('compare-with').addEventListener('change', compareChanged);
  $('compare-mode').addEventListener('change', () => compareRenderer.request());
  $('compare-view').addEventListener('change', applyCompare);
  $('split').addEventListener('input', applyCompare);
  $('toggle').addEventListener('click', () => { showOther = !showOther; applyCompare(); });
  $('output').addEventListener('change', render);
  $('save-button').addEventListener('click', save);
  $('copy').addEventListener('click', () => navigator.clipboard && navigator.clipboard.writeText($('command').textContent));
  document.body.addEventListener('dragover', (event) => event.preventDefault());
  document.body.addEventListener('drop', dropped);
  const area = $('view');
  area.addEventListener('mousemove', readout);
  area.addEventListener('wheel', (event) => {
    event.preventDefault();
    const bounds = area.getBoundingClientRect();
    const px = event.clientX - bounds.left, py = event.clientY - bounds.top;
    const factor = event.deltaY < 0 ? 1.25 : 0.8;
    view.x = px - (px - view.x) * factor;
    view.y = py - (py - view.y) * factor;
    view.scale *= factor;
    applyView();
  }, {passive: false});
  let drag = null;
  area.addEventListener('mousedown', (event) => { drag = {x: event.clientX - view.x, y: event.clientY - view.y}; });
  window.addEventListener('mouseup', () => { drag = null; });
  window.addEventListener('mousemove', (event) => {
    if (!drag) return;
    view.x = event.clientX - drag.x;
    view.y = event.clientY - drag.y;
    applyView();
  });
  applyView();
  await loadFiles();
  await changed();
  setStatus('choose the layers');
}

start();
