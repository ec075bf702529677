// Build step: turns the device library's texts into a C++ source file, so the service carries
// the library in its binary and reads nothing from disk at run time. It also checks the texts,
// and fails the build on any fault, so a broken page never ships.
//
// Usage: node make-library.mjs <library folder> <output .cpp>
//
// The folder holds `collections.txt` and `devices/<slug>.txt`.
//
// collections.txt names the five collections in the order the desk shows them, each a line
// "[key] Label" followed by its devices' slugs, one a line, in reading order. Lines starting
// with "#" are comments.
//
// A device file is a set of sections, each opened by a line starting with "@":
//   @name <the device's name>
//   @intro, @spot, @write      markdown until the next section (what it is, how to spot it,
//                              how to write it)
//   @example                   then the lines "line: …", "why: …", "poem: …", "poet: …"
//                              (verse lines of an excerpt joined by " / ")
//   @question <the question>   then its answer in markdown
// Every device has a name, the three texts, 2 or 3 examples and 2 or 3 questions.
import { existsSync, readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';

const collectionKeys = ['sound', 'figurative', 'rhetorical', 'structural', 'meter'];
const slugPattern = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const exampleKeys = ['line', 'why', 'poem', 'poet'];

const [folder, output] = process.argv.slice(2);
if (!folder || !output) {
  console.error('usage: node make-library.mjs <library folder> <output.cpp>');
  process.exit(2);
}

const faults = [];
function fault(where, message) {
  faults.push(`${where}: ${message}`);
}

function readText(path) {
  const text = readFileSync(path, 'utf8');
  if (text.includes('\uFFFD')) fault(path, 'is not UTF-8');
  if (/[\u0000-\u0009\u000B-\u001F\u007F]/.test(text.replace(/\r\n/g, '\n'))) {
    fault(path, 'holds a tab or a control character');
  }
  return text.replace(/\r\n/g, '\n');
}

function readCollections(path) {
  const collections = [];
  readText(path)
    .split('\n')
    .forEach((raw, index) => {
      const line = raw.trim();
      const where = `${path}:${index + 1}`;
      if (line === '' || line.startsWith('#')) return;
      const header = /^\[([a-z]+)\]\s+(.+)$/.exec(line);
      if (header) {
        collections.push({ key: header[1], label: header[2].trim(), slugs: [], where });
      } else if (collections.length === 0) {
        fault(where, 'a device before any collection');
      } else {
        collections[collections.length - 1].slugs.push({ slug: line, where });
      }
    });
  const keys = collections.map((collection) => collection.key).join(' ');
  if (keys !== collectionKeys.join(' ')) {
    fault(path, `the collections must be "${collectionKeys.join(' ')}", in that order, not "${keys}"`);
  }
  for (const collection of collections) {
    if (collection.slugs.length === 0) fault(collection.where, `collection ${collection.key} is empty`);
  }
  return collections;
}

// Markdown of a section: trimmed, trailing spaces dropped, at most one blank line in a row.
function markdown(lines) {
  return lines
    .map((line) => line.trimEnd())
    .join('\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

function readDevice(path, slug) {
  const device = { slug, examples: [], faq: [] };
  let section = null;
  const sections = [];
  readText(path)
    .split('\n')
    .forEach((line, index) => {
      if (line.startsWith('@')) {
        const match = /^@([a-z]+)(?:\s+(.*))?$/.exec(line);
        section = { kind: match ? match[1] : line, argument: match?.[2]?.trim() ?? '', lines: [], line: index + 1 };
        sections.push(section);
      } else if (section) {
        section.lines.push(line);
      } else if (line.trim() !== '') {
        fault(`${path}:${index + 1}`, 'text before the first section');
      }
    });
  const seen = new Set();
  for (const { kind, argument, lines, line } of sections) {
    const where = `${path}:${line}`;
    if (['name', 'intro', 'spot', 'write'].includes(kind)) {
      if (seen.has(kind)) fault(where, `a second @${kind}`);
      seen.add(kind);
    }
    switch (kind) {
      case 'name':
        device.name = argument;
        if (markdown(lines) !== '') fault(where, 'text after @name');
        break;
      case 'intro':
      case 'spot':
      case 'write':
        if (argument) fault(where, `text on the @${kind} line`);
        device[kind] = markdown(lines);
        break;
      case 'example': {
        const example = {};
        for (const text of lines) {
          if (text.trim() === '') continue;
          const field = /^([a-z]+):\s*(.*)$/.exec(text);
          if (!field || !exampleKeys.includes(field[1])) {
            fault(where, `an example holds "${text}"; it takes ${exampleKeys.join(', ')}`);
          } else if (field[1] in example) {
            fault(where, `an example with two ${field[1]} lines`);
          } else {
            example[field[1]] = field[2].trim();
          }
        }
        for (const key of exampleKeys) {
          if (!example[key]) fault(where, `an example without ${key}`);
        }
        device.examples.push(example);
        break;
      }
      case 'question':
        device.faq.push({ q: argument, a: markdown(lines) });
        if (!argument) fault(where, 'a question without its text');
        if (markdown(lines) === '') fault(where, 'a question without an answer');
        break;
      default:
        fault(where, `unknown section @${kind}`);
    }
  }
  for (const key of ['name', 'intro', 'spot', 'write']) {
    if (!device[key]) fault(path, `no @${key} (or an empty one)`);
  }
  if (device.examples.length < 2 || device.examples.length > 3) {
    fault(path, `${device.examples.length} examples; a device has 2 or 3`);
  }
  if (device.faq.length < 2 || device.faq.length > 3) {
    fault(path, `${device.faq.length} questions; a device has 2 or 3`);
  }
  return device;
}

const collections = readCollections(join(folder, 'collections.txt'));
const listed = new Set();
for (const collection of collections) {
  collection.devices = [];
  for (const { slug, where } of collection.slugs) {
    if (slug.length > 80 || !slugPattern.test(slug)) fault(where, `"${slug}" is not a craft slug`);
    if (listed.has(slug)) fault(where, `${slug} is listed twice`);
    listed.add(slug);
    const path = join(folder, 'devices', `${slug}.txt`);
    if (!existsSync(path)) {
      fault(where, `${slug} has no page (${path})`);
      continue;
    }
    collection.devices.push(readDevice(path, slug));
  }
}
for (const file of readdirSync(join(folder, 'devices'))) {
  const slug = file.replace(/\.txt$/, '');
  if (!file.endsWith('.txt') || !listed.has(slug)) {
    fault(join(folder, 'devices', file), 'is in no collection of collections.txt');
  }
}
const names = new Set();
for (const device of collections.flatMap((collection) => collection.devices)) {
  if (names.has(device.name)) fault(device.slug, `a second device named ${device.name}`);
  names.add(device.name);
}
if (faults.length > 0) {
  console.error(`make-library: the device library has faults:\n  ${faults.join('\n  ')}`);
  process.exit(1);
}

// A C++ string literal of `text`, one literal per line so the generated file stays readable.
function literal(text) {
  const escaped = text.replace(/\\/g, '\\\\').replace(/"/g, '\\"');
  const lines = escaped.split('\n');
  if (lines.length === 1) return `"${escaped}"`;
  return lines.map((line, index) => `"${line}${index < lines.length - 1 ? '\\n' : ''}"`).join('\n    ');
}

const parts = [
  '// Generated by server/craft-library/make-library.mjs from the texts in server/craft-library.',
  '// Do not edit: change the texts and rebuild.',
  '#include "craft/device_library.h"',
  '',
  'namespace kovani::server::craft {',
  '',
  'namespace {',
  '',
];
const devices = collections.flatMap((collection) => collection.devices);
devices.forEach((device, index) => {
  parts.push(`constexpr DeviceExample kExamples${index}[] = {`);
  for (const example of device.examples) {
    parts.push(
      `  {${literal(example.line)},\n   ${literal(example.why)},\n   ${literal(example.poem)},\n   ${literal(example.poet)}},`,
    );
  }
  parts.push('};', `constexpr DeviceQuestion kQuestions${index}[] = {`);
  for (const entry of device.faq) {
    parts.push(`  {${literal(entry.q)},\n   ${literal(entry.a)}},`);
  }
  parts.push('};', '');
});
parts.push('constexpr Device kDevices[] = {');
devices.forEach((device, index) => {
  parts.push(
    `  {${literal(device.slug)}, ${literal(device.name)},`,
    `   ${literal(device.intro)},`,
    `   ${literal(device.spot)},`,
    `   ${literal(device.write)},`,
    `   kExamples${index}, kQuestions${index}},`,
  );
});
parts.push('};', '', 'constexpr DeviceCollection kCollections[] = {');
let first = 0;
for (const collection of collections) {
  parts.push(
    `  {${literal(collection.key)}, ${literal(collection.label)}, std::span<const Device>(kDevices + ${first}, ${collection.devices.length})},`,
  );
  first += collection.devices.length;
}
parts.push(
  '};',
  '',
  '}  // namespace',
  '',
  'std::span<const DeviceCollection> deviceCollections() { return kCollections; }',
  '',
  '}  // namespace kovani::server::craft',
  '',
);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, parts.join('\n'));
