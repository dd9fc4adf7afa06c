#!/usr/bin/env node
// Extracts the game's icons (objects, items, people, UI symbols) from the Fluent Emoji Flat
// icon set into standalone SVG files, plus the set's licence notice.
//
//   node tools/art/extract.mjs            write content/art/icons/*.svg and LICENSE.txt
//   node tools/art/extract.mjs --check    compare instead of writing; exit 1 on any difference,
//                                         77 when the npm art source is not installed
//   options: --list FILE (default content/art/icons.txt), --out DIR (default content/art/icons)
//
// icons.txt: one icon a line, "<our name> <icon id> [comment]"; blank lines and lines starting
// with "#" are ignored. The id is the set's icon name, optionally with its "fluent-emoji-flat:"
// prefix. Nothing is written unless every line is good, so a typo never loses committed icons.
// The output depends only on icons.txt and the pinned package, so re-running reproduces it byte
// for byte.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PACKAGE = '@iconify-json/fluent-emoji-flat';
const SKIP = 77;

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

// Constructs that SDL2_image's SVG renderer (nanosvg) drops, so an icon using them would show
// wrong in the game.
const UNSUPPORTED = ['<use', '<filter', '<clipPath', '<mask', '<text', '<style', '<image', '<pattern'];

function fail(message, code = 1) {
  process.stderr.write(`extract.mjs: ${message}\n`);
  process.exit(code);
}

function parseArgs(argv) {
  const opts = {
    check: false,
    list: path.join(root, 'content', 'art', 'icons.txt'),
    out: path.join(root, 'content', 'art', 'icons'),
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`, 2);
      return argv[++i];
    };
    if (a === '--check') opts.check = true;
    else if (a === '--list') opts.list = path.resolve(value());
    else if (a === '--out') opts.out = path.resolve(value());
    else fail(`unknown argument "${a}" (use --check, --list FILE, --out DIR)`, 2);
  }
  return opts;
}

function loadIconSet(checking) {
  const require = createRequire(path.join(here, 'package.json'));
  let iconsFile;
  try {
    iconsFile = require.resolve(`${PACKAGE}/icons.json`);
  } catch {
    const msg = `${PACKAGE} is not installed; run "npm ci" in tools/art (tools/setup.sh does)`;
    if (checking) {
      process.stdout.write(`extract.mjs: skipped: ${msg}\n`);
      process.exit(SKIP);
    }
    fail(msg);
  }
  const dir = path.dirname(iconsFile);
  const readJson = (name) => JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
  return { icons: readJson('icons.json'), info: readJson('info.json'), pkg: readJson('package.json') };
}

// Parses icons.txt into entries; every problem is reported with its line number.
function parseList(text, listName) {
  const entries = [];
  const errors = [];
  const seen = new Map();
  text.split(/\r?\n/).forEach((raw, index) => {
    const lineNo = index + 1;
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) return;
    const [name, id, ...rest] = line.split(/\s+/);
    const where = `${listName}:${lineNo}`;
    if (id === undefined || id.startsWith('#')) {
      errors.push(`${where}: "${name}" has no icon id (expected "<our name> <icon id> [comment]")`);
      return;
    }
    if (!/^[a-z0-9][a-z0-9_]*$/.test(name)) {
      errors.push(`${where}: name "${name}" must be lower-case letters, digits and "_"`);
      return;
    }
    if (seen.has(name)) {
      errors.push(`${where}: name "${name}" is already used on line ${seen.get(name)}`);
      return;
    }
    seen.set(name, lineNo);
    entries.push({ name, id, comment: rest.join(' ').replace(/^#\s*/, ''), where });
  });
  return { entries, errors };
}

// Finds an icon by name, following aliases; flips along the alias chain combine.
function resolveIcon(set, name) {
  let hFlip = false;
  let vFlip = false;
  let current = name;
  for (let depth = 0; depth < 8; depth++) {
    const icon = set.icons[current];
    if (icon) return { icon, hFlip, vFlip };
    const alias = set.aliases?.[current];
    if (!alias) return null;
    if (alias.rotate) return { error: `alias "${current}" is rotated, which this tool does not support` };
    hFlip = hFlip !== Boolean(alias.hFlip);
    vFlip = vFlip !== Boolean(alias.vFlip);
    current = alias.parent;
  }
  return { error: `alias chain of "${name}" is too long` };
}

function suggestions(set, id) {
  const tones = /-(light|medium|dark|medium-light|medium-dark)$/;
  const words = id.replace(tones, '').split(/[-_]/).filter((w) => w.length > 2);
  return Object.keys(set.icons)
    .filter((n) => !tones.test(n))
    .map((n) => ({ n, score: words.filter((w) => n.includes(w)).length }))
    .filter((c) => c.score > 0)
    .sort((a, b) => b.score - a.score || a.n.length - b.n.length || (a.n < b.n ? -1 : 1))
    .slice(0, 6)
    .map((c) => c.n);
}

function buildSvg(set, entry, resolved) {
  const { icon, hFlip, vFlip } = resolved;
  const width = icon.width ?? set.width ?? 16;
  const height = icon.height ?? set.height ?? 16;
  const left = icon.left ?? set.left ?? 0;
  const top = icon.top ?? set.top ?? 0;
  let body = icon.body;
  const transforms = [];
  if (hFlip) transforms.push(`translate(${width + 2 * left} 0) scale(-1 1)`);
  if (vFlip) transforms.push(`translate(0 ${height + 2 * top}) scale(1 -1)`);
  if (transforms.length) body = `<g transform="${transforms.join(' ')}">${body}</g>`;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" ` +
    `viewBox="${left} ${top} ${width} ${height}">` +
    `<!-- ${entry.name}: Fluent Emoji Flat icon ${resolved.id} (MIT, see LICENSE.txt) -->` +
    `${body}</svg>\n`
  );
}

function licenceText(set, entries) {
  const { info, pkg } = set;
  const author = info.author?.name ?? 'Microsoft Corporation';
  const mirrored = entries.some((e) => e.flipped) ? ', some mirrored' : '';
  const lines = [
    `The SVG files in this folder are icons of the ${info.name} set by ${author},`,
    `taken unchanged (only wrapped as standalone SVG files${mirrored}) from the npm package`,
    `${pkg.name} ${pkg.version} by tools/art/extract.mjs.`,
    '',
    `Source: ${info.author?.url ?? ''}`,
    `Licence: ${info.license?.title ?? 'MIT'} (${info.license?.url ?? ''})`,
    '',
    'MIT License',
    '',
    `Copyright (c) ${author}.`,
    '',
    'Permission is hereby granted, free of charge, to any person obtaining a copy',
    'of this software and associated documentation files (the "Software"), to deal',
    'in the Software without restriction, including without limitation the rights',
    'to use, copy, modify, merge, publish, distribute, sublicense, and/or sell',
    'copies of the Software, and to permit persons to whom the Software is',
    'furnished to do so, subject to the following conditions:',
    '',
    'The above copyright notice and this permission notice shall be included in all',
    'copies or substantial portions of the Software.',
    '',
    'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR',
    'IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,',
    'FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE',
    'AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER',
    'LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,',
    'OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE',
    'SOFTWARE.',
    '',
    'Files and the icons they come from:',
    '',
    ...entries.map((e) => `  ${e.name}.svg  ${info.prefix ?? 'fluent-emoji-flat'}:${e.iconName}`),
    '',
  ];
  return lines.join('\n');
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  const set = loadIconSet(opts.check);
  const prefix = set.icons.prefix ?? 'fluent-emoji-flat';

  let listText;
  try {
    listText = fs.readFileSync(opts.list, 'utf8');
  } catch (e) {
    fail(`cannot read ${opts.list}: ${e.message}`);
  }
  // Name the list as a person at the repository root would, wherever the tool is run from.
  const fromRoot = path.relative(root, opts.list);
  const listName = fromRoot && !fromRoot.startsWith('..') ? fromRoot : opts.list;
  const { entries, errors } = parseList(listText, listName);

  const outputs = new Map();
  for (const entry of entries) {
    let iconName = entry.id;
    if (iconName.includes(':')) {
      const [p, n] = iconName.split(':', 2);
      if (p !== prefix) {
        errors.push(`${entry.where}: icon "${entry.id}" is not from the ${prefix} set`);
        continue;
      }
      iconName = n;
    }
    const resolved = resolveIcon(set.icons, iconName);
    if (!resolved) {
      const near = suggestions(set.icons, iconName);
      errors.push(
        `${entry.where}: no icon "${iconName}" in ${set.pkg.name} ${set.pkg.version}` +
          (near.length ? ` (similar: ${near.join(', ')})` : ''),
      );
      continue;
    }
    if (resolved.error) {
      errors.push(`${entry.where}: ${resolved.error}`);
      continue;
    }
    const bad = UNSUPPORTED.filter((t) => resolved.icon.body.includes(t));
    if (bad.length) {
      errors.push(
        `${entry.where}: icon "${iconName}" uses ${bad.map((t) => `${t}>`).join(', ')}, ` +
          "which the game's SVG renderer does not draw; choose another icon",
      );
      continue;
    }
    entry.iconName = iconName;
    entry.flipped = resolved.hFlip || resolved.vFlip;
    resolved.id = `${prefix}:${iconName}`;
    outputs.set(`${entry.name}.svg`, buildSvg(set.icons, entry, resolved));
  }
  if (errors.length) fail(`${errors.length} problem(s) in the icon list, nothing written:\n  ${errors.join('\n  ')}`);
  if (entries.length === 0) fail(`${listName} lists no icons, nothing written`);
  outputs.set('LICENSE.txt', licenceText(set, entries));

  const existing = fs.existsSync(opts.out)
    ? fs.readdirSync(opts.out).filter((f) => f.endsWith('.svg') || f === 'LICENSE.txt')
    : [];
  const stale = existing.filter((f) => !outputs.has(f)).sort();

  if (opts.check) {
    const problems = [];
    for (const [file, text] of outputs) {
      const target = path.join(opts.out, file);
      if (!fs.existsSync(target)) problems.push(`${file}: missing (run node tools/art/extract.mjs)`);
      else if (fs.readFileSync(target, 'utf8') !== text) problems.push(`${file}: differs from what the tool makes`);
    }
    for (const f of stale) problems.push(`${f}: not in the icon list`);
    if (problems.length) fail(`${opts.out} is out of date:\n  ${problems.join('\n  ')}`);
    process.stdout.write(`extract.mjs: ${outputs.size - 1} icons and LICENSE.txt are up to date\n`);
    return;
  }

  fs.mkdirSync(opts.out, { recursive: true });
  let changed = 0;
  for (const [file, text] of outputs) {
    const target = path.join(opts.out, file);
    if (fs.existsSync(target) && fs.readFileSync(target, 'utf8') === text) continue;
    fs.writeFileSync(target, text);
    changed++;
  }
  for (const f of stale) fs.unlinkSync(path.join(opts.out, f));
  process.stdout.write(
    `extract.mjs: ${outputs.size - 1} icons in ${path.relative(process.cwd(), opts.out) || opts.out}` +
      ` (${changed} written, ${stale.length} removed)\n`,
  );
}

main();
