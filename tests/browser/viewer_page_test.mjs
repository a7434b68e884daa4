// The viewer page in headless Chromium against `nightloom-cli serve`:
//   node viewer_page_test.mjs NIGHTLOOM_CLI SCREENSHOT_PNG
// The overlay shows the status of data.json (with the frame counts and the newest star size
// when it has them, without them when it comes from an older program); the first stack image after the standby picture
// is fitted to the window; a new image replaces the picture while the zoom and the centre stay;
// two notices 30 ms apart leave the newest picture, and only it, on screen; a solved field's
// names are drawn over the picture unless data.json says the computer hides them; the stop's
// disconnect message closes the page's WebSocket, the page says it is disconnected and comes
// back by itself when the server does, after a stop and after a kill, with the age of its
// picture counted from data.json's PICTURE_TIME on the server's clock; a picture seen whole
// costs its small twin, the full one only once zoomed in. Besides SCREENSHOT_PNG, the fitted
// first stack image is kept in SCREENSHOT-fitted.png, and the page cut off from its server in
// SCREENSHOT-disconnected.png.

import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

const [cli, screenshotPath] = process.argv.slice(2);
const PORT = 18383;
const ORIGIN = `http://127.0.0.1:${PORT}`;
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'nightloom-browser-'));
const web = path.join(home, 'web');
fs.mkdirSync(web);
let server;
let context;

// quality: the frame counts and the newest FWHM, as a program that measures frames writes them;
// without it, data.json is that of an older program.
function writeStatus(stackSize, expo, quality = null) {
    const frames = quality === null ? '' : `, "FRAMES_ACCEPTED": ${quality.accepted}, ` +
        `"FRAMES_REJECTED": ${quality.rejected}, "LAST_FWHM": ${JSON.stringify(quality.fwhm)}`;
    fs.writeFileSync(path.join(web, 'data.json'), `{"STACK_SIZE": ${stackSize}, "EXPO": "${expo}"${frames}}`);
}

// Replaces web_image.jpg the way the saver does: written aside, then renamed into place.
function replaceImage(jpeg) {
    const staged = path.join(web, '.web_image.jpg.part');
    fs.writeFileSync(staged, jpeg);
    fs.renameSync(staged, path.join(web, 'web_image.jpg'));
}

function startServer() {
    const child = spawn(cli, ['serve', web, '--port', String(PORT)], {
        env: {...process.env, HOME: home},
        stdio: ['ignore', 'pipe', 'inherit'],
    });
    const exited = new Promise(resolve => child.on('exit', code => resolve(code)));
    const serving = new Promise((resolve, reject) => {
        let output = '';
        child.stdout.on('data', chunk => {
            output += chunk;
            if (output.includes('Serving ')) resolve();
        });
        exited.then(code => reject(new Error(`serve exited early with ${code}: ${output}`)));
    });
    return {child, exited, serving};
}

async function main() {
    context = await chromium.launchPersistentContext(path.join(home, 'chromium-profile'), {
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: CHROMIUM_FLAGS,
        viewport: {width: 1280, height: 720},
    });

    // The test pictures come from the browser's own JPEG encoder, each in one colour with a
    // grid and a letter so that the screenshot shows which one is up: a grey standby picture
    // of the standby's size, then stack images of another size.
    const painter = await context.newPage();
    const makeJpeg = async (colour, letter, width = 1900, height = 1500) =>
        Buffer.from(await painter.evaluate(([fill, text, w, h]) => {
            const canvas = document.createElement('canvas');
            canvas.width = w;
            canvas.height = h;
            const g = canvas.getContext('2d');
            g.fillStyle = fill;
            g.fillRect(0, 0, w, h);
            g.strokeStyle = '#ddd';
            for (let x = 0; x <= w; x += 100) g.strokeRect(x, 0, 1, h);
            for (let y = 0; y <= h; y += 100) g.strokeRect(0, y, w, 1);
            g.fillStyle = '#fff';
            g.font = 'bold 160px sans-serif';
            g.fillText(text, w / 2 - 60, h / 2 + 60);
            return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
        }, [colour, letter, width, height]), 'base64');
    const pixelAt = async (png, x, y) => painter.evaluate(async ([data, px, py]) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        return Array.from(g.getImageData(px, py, 1, 1).data.slice(0, 3));
    }, [png.toString('base64'), x, y]);

    replaceImage(await makeJpeg('#303030', 'W', 1024, 1038));
    writeStatus(0, '0:00:00');
    server = startServer();
    await server.serving;

    const page = await context.newPage();
    const consoleLines = [];
    const imageRequests = [];
    page.on('console', message => consoleLines.push(message.text()));
    page.on('request', request => {
        if (request.url().includes('/web_image.jpg')) imageRequests.push(request.url());
    });
    await page.goto(ORIGIN + '/');
    assert.equal(await page.title(), 'Nightloom | Webview');

    await page.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 0');
    await page.waitForFunction(() => socket.readyState === WebSocket.OPEN);
    const settled = () => page.waitForFunction(() => !reloading && !reloadWanted && viewer.world.getItemCount() === 1 &&
        viewer.world.getItemAt(0).getFullyLoaded());
    await settled();

    // The first stack image has another size than the standby picture: it fills the window's
    // height instead of keeping the standby's zoom (which left an empty band below it).
    writeStatus(12, '0:06:00');
    replaceImage(await makeJpeg('#c02020', 'A'));
    await page.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 12');
    assert.equal(await page.textContent('#exposition'), 'Expo: 0:06:00');
    assert.ok(await page.isHidden('#frames') && await page.isHidden('#fwhm'), 'an older data.json: no frame lines');
    await page.waitForFunction(() => viewer.world.getItemCount() === 1 &&
        viewer.world.getItemAt(0).source.dimensions.x === 1900);
    await settled();
    await page.waitForTimeout(300);
    const fitted = await page.evaluate(() => [viewer.viewport.getZoom(), viewer.viewport.getHomeZoom()]);
    assert.ok(Math.abs(fitted[0] - fitted[1]) < 1e-6, `the first stack image is fitted: zoom ${fitted}`);
    const fittedShot = await page.screenshot({path: screenshotPath.replace(/\.png$/, '-fitted.png')});
    for (const [x, y] of [[640, 20], [640, 700]]) {
        const [r, , b] = await pixelAt(fittedShot, x, y);
        assert.ok(r > 150 && b < 100, `the fitted picture reaches the top and the bottom, at ${x},${y}: ${r},${b}`);
    }

    // The user zooms in and moves away from the centre of the picture.
    await page.evaluate(() => {
        viewer.viewport.zoomTo(2.5, null, true);
        viewer.viewport.panTo(new OpenSeadragon.Point(0.33, 0.27), true);
    });
    await page.waitForTimeout(300);
    const viewBefore = await page.evaluate(() => [viewer.viewport.getZoom(), viewer.viewport.getCenter().x, viewer.viewport.getCenter().y]);
    const [r0, , b0] = await pixelAt(await page.screenshot(), 640, 360);
    assert.ok(r0 > 150 && b0 < 100, `the first picture is red at the centre, got ${r0},${b0}`);

    await page.evaluate(() => { window.pictureBefore = viewer.world.getItemAt(0); });
    writeStatus(13, '0:06:30', {accepted: 13, rejected: 2, fwhm: 2.456});
    replaceImage(await makeJpeg('#2040c0', 'B'));
    await page.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 13');
    assert.equal(await page.textContent('#exposition'), 'Expo: 0:06:30');
    assert.equal(await page.textContent('#frames'), 'Frames: 13 stacked, 2 rejected');
    assert.equal(await page.textContent('#fwhm'), 'FWHM: 2.46 px');
    await page.waitForFunction(() => viewer.world.getItemAt(0) !== window.pictureBefore);
    await settled();
    await page.waitForTimeout(300);
    const viewAfter = await page.evaluate(() => [viewer.viewport.getZoom(), viewer.viewport.getCenter().x, viewer.viewport.getCenter().y]);
    viewBefore.forEach((value, i) => assert.ok(Math.abs(value - viewAfter[i]) < 1e-6,
        `zoom and centre stay: before ${viewBefore}, after ${viewAfter}`));
    const [r1, , b1] = await pixelAt(await page.screenshot(), 640, 360);
    assert.ok(b1 > 150 && r1 < 100, `the new picture is blue at the centre, got ${r1},${b1}`);
    assert.ok(imageRequests.some(url => /\/web_image\.jpg\?timestamp=\d+$/.test(url)),
        `the new picture is asked for with a timestamp: ${imageRequests}`);
    for (const line of ['message type is new_image', 'reload image OK', 'fetch stack data OK'])
        assert.ok(consoleLines.includes(line), `console shows "${line}": ${consoleLines}`);

    // Two notices 30 ms apart (as when the web folder is the work folder), each after a new
    // picture, sent through the server's echo: the newest picture shows, and it alone.
    const notify = () => page.evaluate(() => socket.send('{"type": "new_image"}'));
    replaceImage(await makeJpeg('#20a040', 'C'));
    await notify();
    await page.waitForTimeout(30);
    replaceImage(await makeJpeg('#d0c020', 'D'));
    await notify();
    await page.waitForTimeout(500);
    await settled();
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => viewer.world.getItemCount()), 1, 'exactly one picture');
    const screenshot = await page.screenshot({path: screenshotPath});
    const [r2, g2, b2] = await pixelAt(screenshot, 640, 360);
    assert.ok(r2 > 150 && g2 > 150 && b2 < 100, `the newest picture (yellow) shows, got ${r2},${g2},${b2}`);
    const viewLast = await page.evaluate(() => [viewer.viewport.getZoom(), viewer.viewport.getCenter().x, viewer.viewport.getCenter().y]);
    viewBefore.forEach((value, i) => assert.ok(Math.abs(value - viewLast[i]) < 1e-6,
        `zoom and centre stay through the burst: before ${viewBefore}, after ${viewLast}`));

    // A solved field: its objects are drawn over the picture unless the computer hides them,
    // and come back when it shows them again.
    fs.writeFileSync(path.join(web, 'annotations.json'), JSON.stringify({width: 1900, height: 1500, objects: [
        {name: 'M 42', x: 950, y: 750, radius_px: 120, label: {x: 1080, y: 700, width: 200, height: 40}}]}));
    const writeSolved = shown => fs.writeFileSync(path.join(web, 'data.json'), JSON.stringify({
        STACK_SIZE: 13, EXPO: '0:06:30', SOLVED: true, RA_DEG: 83.82, DEC_DEG: -5.39, SCALE_ARCSEC: 2.1,
        ROTATION_DEG: 4.5, FOV_DEG: 1.1, ...(shown === undefined ? {} : {ANNOTATIONS: shown})}));
    const askStatus = () => page.evaluate(() => socket.send('{"type": "status"}'));
    const drawnNames = () => page.evaluate(() => annotationsOverlay === null ? null : annotationsOverlay.textContent);
    for (const [shown, expected] of [[undefined, 'M 42'], [false, null], [true, 'M 42']]) {
        writeSolved(shown);
        await askStatus();
        await page.waitForFunction(() => !document.getElementById('field').hidden);
        await page.waitForTimeout(300);
        assert.equal(await drawnNames(), expected, `annotations drawn with ANNOTATIONS ${shown}`);
    }

    // The picture's age counts from the time the computer made it, on the computer's clock: a
    // phone whose clock is an hour ahead says the same as one in step.
    const skewed = await context.newPage();
    await skewed.addInitScript(() => {
        const realNow = Date.now.bind(Date);
        Date.now = () => realNow() + 3600 * 1000;
    });
    await skewed.goto(ORIGIN + '/');
    await skewed.waitForFunction(() => socket && socket.readyState === WebSocket.OPEN);
    fs.writeFileSync(path.join(web, 'data.json'), JSON.stringify({
        STACK_SIZE: 13, EXPO: '0:06:30', PICTURE_TIME: Date.now() - (5 * 60 + 10) * 1000}));
    for (const viewing of [page, skewed]) {
        await viewing.evaluate(() => socket.send('{"type": "status"}'));
        await viewing.waitForFunction(() => pictureMadeAt !== null);
    }

    // Stopping the server: the page receives the disconnect message, closes its side, says it
    // is disconnected and how old its picture is, and keeps trying to come back.
    const connectionLine = () => page.evaluate(() => {
        const line = document.getElementById('connection');
        return line.hidden ? '' : line.textContent;
    });
    const waitDisconnected = (viewing = page, age = '\\d+ s') => viewing.waitForFunction(pattern =>
        !document.getElementById('connection').hidden &&
        new RegExp(pattern).test(document.getElementById('connection').textContent),
        `^disconnected, picture ${age} old$`, {timeout: 20000});
    const waitConnected = () => page.waitForFunction(() => document.getElementById('connection').hidden &&
        socket && socket.readyState === WebSocket.OPEN, null, {timeout: 60000});
    server.child.kill('SIGTERM');
    assert.equal(await server.exited, 0);
    assert.ok(consoleLines.includes('Close WebSocket connection OK'), `console: ${consoleLines}`);
    await waitDisconnected(page, '5 min');
    await waitDisconnected(skewed, '5 min');
    await skewed.close();
    await page.waitForTimeout(2100);
    await page.screenshot({path: screenshotPath.replace(/\.png$/, '-disconnected.png')});
    console.log(`after the stop the page says: ${await connectionLine()}`);

    // The server comes back (a restart) with a newer picture: the page reconnects by itself and
    // shows the picture and the status it missed.
    writeStatus(14, '0:07:00', {accepted: 13, rejected: 3, fwhm: null});
    replaceImage(await makeJpeg('#c020c0', 'E'));
    server = startServer();
    await server.serving;
    await waitConnected();
    await page.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 14');
    assert.equal(await page.textContent('#frames'), 'Frames: 13 stacked, 3 rejected');
    assert.equal(await page.textContent('#fwhm'), 'FWHM: \u2013', 'no star size measured yet');
    await settled();
    await page.waitForTimeout(300);
    const [r3, g3, b3] = await pixelAt(await page.screenshot(), 640, 360);
    assert.ok(r3 > 150 && b3 > 150 && g3 < 100, `the picture made while away (magenta) shows, got ${r3},${g3},${b3}`);

    // A dropped network: the server vanishes without a word, and comes back.
    server.child.kill('SIGKILL');
    await server.exited;
    await waitDisconnected();
    writeStatus(15, '0:07:30');
    server = startServer();
    await server.serving;
    await waitConnected();
    await page.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 15');
    await page.waitForFunction(() => !reloading && !reloadWanted && shownVersion === version);
    await settled();

    // Data use: beside a large camera's picture the server has its small twin, as the saver
    // writes it. Seen whole, an update costs the small one; zoomed in, the full one comes.
    const responses = [];
    page.on('response', async response => {
        if (!response.url().includes('/web_image')) return;
        try {
            responses.push({url: response.url(), bytes: (await response.body()).length});
        } catch (error) {
            // a response the page dropped on its way: not counted
        }
    });
    const big = await makeJpeg('#606080', 'F', 4144, 2822);
    const small = await makeJpeg('#606080', 'F', 1280, 872);
    await page.evaluate(() => viewer.viewport.goHome(true));
    fs.writeFileSync(path.join(web, 'web_image_preview.jpg'), small);
    replaceImage(big);
    await page.waitForFunction(() => shownUrl === PREVIEW_URL && shownVersion === version && !reloading);
    await page.waitForTimeout(300);
    const update = responses.splice(0);
    assert.ok(update.every(r => r.url.includes('/web_image_preview.jpg')), `seen whole: only the small picture: ${JSON.stringify(update)}`);
    const previewBytes = update.reduce((sum, r) => sum + r.bytes, 0);
    await page.evaluate(() => viewer.viewport.zoomTo(4, null, false));
    await page.waitForFunction(() => shownUrl === IMAGE_URL && !reloading, null, {timeout: 20000});
    await page.waitForTimeout(300);
    const fullBytes = responses.splice(0).filter(r => /\/web_image\.jpg/.test(r.url)).reduce((sum, r) => sum + r.bytes, 0);
    assert.ok(fullBytes > 0, 'zoomed in, the full picture is loaded');
    assert.ok(previewBytes * 4 < fullBytes, `the small picture costs far less: ${previewBytes} against ${fullBytes} bytes`);
    console.log(`bytes per update of a 4144x2822 picture: ${previewBytes} seen whole, ${fullBytes} more when zoomed in`);

    server.child.kill('SIGTERM');
    assert.equal(await server.exited, 0);
    console.log(`viewer page OK; screenshot in ${screenshotPath}`);
}

try {
    await main();
} finally {
    if (context) await context.close();
    if (server && server.child.exitCode === null) server.child.kill('SIGKILL');
    fs.rmSync(home, {recursive: true, force: true});
}
