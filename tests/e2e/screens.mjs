// Takes the screenshots in docs/screens/ from the real window against the real service:
// the sign-in page, the desk with a few pieces, a poem open in the editor on each of the
// three papers, a book's page and quick open, in a 1440 × 900 window. Run under a display (make screens does); it uses the
// development origin's port, so run it when no local service is up.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { origin, signInOnPage, startService } from './window/local-service.mjs';
import { interfaceOrigin, startHost, typeInto } from './window/host-harness.mjs';
import { moveIntoBook, newCollection } from './window/library-screen.mjs';

const screens = resolve(dirname(fileURLToPath(import.meta.url)), '../../docs/screens');
const poem = ['The heron keeps its own counsel', 'at the edge of the reeds,', 'grey as the hour before rain.'];

async function shoot(host, name) {
  // Let fonts and layout settle: wait until the document reports its fonts ready.
  await host.evaluate('document.fonts.ready.then(() => true)');
  const { data } = await host.client.Page.captureScreenshot({ format: 'png' });
  writeFileSync(join(screens, `${name}.png`), Buffer.from(data, 'base64'));
  console.log(`screens: ${name}.png`);
}

mkdirSync(screens, { recursive: true });
const service = await startService();
const host = await startHost();
try {
  await host.invoke('token_clear', { origin });
  await host.invoke('window.setSize', { width: 1440, height: 900 });
  await host.waitFor('window.innerWidth === 1440');
  await host.client.Page.navigate({ url: `${interfaceOrigin}/` });
  await host.waitFor('location.pathname === "/sign-in" && document.querySelector("input[name=email]")');
  await shoot(host, 'sign-in');

  await signInOnPage(host);
  await host.waitFor('document.querySelector("[data-new-piece=poem]:not(:disabled)")', 60000);
  for (const kind of ['story', 'poem']) {
    await host.evaluate(`document.querySelector("[data-new-piece=${kind}]").click()`);
    await host.waitFor('document.querySelector("[data-editor] .ProseMirror")');
    await typeInto(host, '[data-title-field]', kind === 'poem' ? 'Heron' : 'The Ferry');
    await host.evaluate('document.querySelector("[data-editor] .ProseMirror").focus()');
    const lines = kind === 'poem' ? poem : ['The ferry left without her.'];
    for (const [index, line] of lines.entries()) {
      if (index > 0) await host.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
      await host.client.Input.insertText({ text: line });
    }
    await host.waitFor('document.querySelector("[data-editor]").dataset.unsent === "false"');
    await host.waitFor('document.querySelector("[data-sidebar-row][aria-current=page][data-sync-state=synced]")', 60000);
    if (kind === 'poem') {
      for (const paper of ['light', 'dark', 'sepia']) {
        await host.invoke('menu.trigger', { id: `theme-${paper}` });
        await host.waitFor(`document.documentElement.dataset.deskTheme === "${paper}"`);
        await shoot(host, paper === 'light' ? 'poem' : `poem-${paper}`);
      }
      await host.invoke('menu.trigger', { id: 'theme-light' });
    }
    await host.evaluate('document.querySelector(".piece-nav a").click()');
    await host.waitFor('document.querySelector("[data-route=home]")');
  }
  await host.waitFor('document.querySelectorAll("[data-piece-row][data-sync-state=synced]").length === 2', 60000);
  await shoot(host, 'desk');

  // A poetry collection with the poem filed in it, on its book page.
  const heron = await host.evaluate(
    `[...document.querySelectorAll("[data-sidebar-row]")].find((row) => row.textContent.includes("Heron")).dataset.localId`,
  );
  const bookId = await newCollection(host, 'Salt Hours');
  await moveIntoBook(host, heron, 'Heron', { id: bookId, title: 'Salt Hours' });
  await host.waitFor('document.querySelectorAll("[data-book-piece]").length === 1', 60000);
  await shoot(host, 'book');

  // Quick open, four letters into a title.
  await host.invoke('menu.trigger', { id: 'quick-open' });
  await host.waitFor('document.activeElement?.matches(".quick-open__field")');
  await host.client.Input.insertText({ text: 'ferr' });
  await host.waitFor('document.querySelectorAll(".quick-open__results [role=option]").length === 1');
  await shoot(host, 'quick-open');
  await host.invoke('token_clear', { origin });
} finally {
  await host.stop();
  await service.stop();
}
