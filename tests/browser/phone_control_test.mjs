// A phone commanding a session, in headless Chromium at a phone's size (390x844), against
// `nightloom-cli run`:
//   node phone_control_test.mjs NIGHTLOOM_CLI SCREENSHOT_PNG
// The phone pairs through the address the run gives for the QR code, stops and starts the
// session, drops the last frame and changes the stretch; data.json (the run's live data) and
// the page show each, and the run gives a frame line for every frame. A page without the code
// shows no controls, and every command it sends is refused with nothing changed. SCREENSHOT_PNG is the paired phone by day, SCREENSHOT-night.png the same
// page in night mode.

import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

const [cli, screenshotPath] = process.argv.slice(2);
const PORT = 18393;
const ORIGIN = `http://127.0.0.1:${PORT}`;
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'nightloom-phone-'));
const folder = name => path.join(home, name);
for (const name of ['scan', 'work', 'web']) fs.mkdirSync(folder(name));
fs.writeFileSync(path.join(home, '.nightloom.cfg'),
    `[main]\nscan_folder_path = ${folder('scan')}\nwork_folder_path = ${folder('work')}\n` +
    `web_folder_path = ${folder('web')}\nwww_dedicated_folder = 1\nwww_server_port = ${PORT}\n` +
    'alignment_minimum_match_count = 10\n');
const env = {...process.env, HOME: home};
let run;
let context;

const status = () => JSON.parse(fs.readFileSync(path.join(folder('web'), 'data.json'), 'utf8'));

async function until(what, check, timeout = 60000) {
    const start = Date.now();
    for (;;) {
        try {
            if (check()) return;
        } catch (error) {
            // data.json is replaced by a rename: a read never sees half a file, but it may miss one.
        }
        if (run && run.exitCode !== null) throw new Error(`the run ended (${run.exitCode}) waiting for ${what}`);
        if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}`);
        await new Promise(resolve => setTimeout(resolve, 100));
    }
}

function simulate(count, seed) {
    const made = spawnSync(cli, ['simulate', folder('scan'), '--count', String(count), '--format', 'fits',
        '--size', '800x600', '--stars', '150', '--seed', String(seed)], {env});
    assert.equal(made.status, 0, String(made.stderr));
}

async function main() {
    let lines = '';
    run = spawn(cli, ['run'], {env, stdio: ['ignore', 'pipe', 'inherit']});
    run.stdout.on('data', chunk => lines += chunk);
    const pairingFile = path.join(home, '.nightloom-pairing');
    await until('the pairing address', () => fs.existsSync(pairingFile));
    assert.equal(fs.statSync(pairingFile).mode & 0o777, 0o600);
    const pairingAddress = fs.readFileSync(pairingFile, 'utf8').trim();
    const code = new URL(pairingAddress).searchParams.get('pair');
    assert.ok(/^[0-9a-f]{64}$/.test(code), pairingAddress);
    const phoneAddress = `${ORIGIN}/?pair=${code}`;  // the run's host address is this namespace's loopback
    await until('a running session', () => status().SESSION === 'running');

    context = await chromium.launchPersistentContext(path.join(home, 'chromium-profile'), {
        executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_FLAGS,
        viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });

    // A page without the code: it watches, and what it sends is refused.
    const watcher = await context.newPage();
    await watcher.goto(ORIGIN + '/');
    await watcher.waitForFunction(() => connected && lastState !== null);
    assert.ok(await watcher.isHidden('#controls'), 'no controls without the code');
    const refusals = await watcher.evaluate(async () => {
        const answers = [];
        const listener = event => {
            const message = JSON.parse(event.data);
            if (message.type === 'answer') answers.push(message);
        };
        socket.addEventListener('message', listener);
        for (const command of ['stop', 'drop_last_frame', 'pause'])
            socket.send(JSON.stringify({type: 'command', command, token: '0'.repeat(64)}));
        socket.send(JSON.stringify({type: 'command', command: 'stretch_strength', value: 0.9}));
        const start = Date.now();
        while (answers.length < 4 && Date.now() - start < 5000) await new Promise(r => setTimeout(r, 50));
        socket.removeEventListener('message', listener);
        return answers.map(answer => answer.accepted);
    });
    assert.deepEqual(refusals, [false, false, false, false]);
    assert.equal(status().SESSION, 'running', 'nothing changed');

    // The phone pairs through the QR code's address; the code leaves the address bar.
    const phone = await context.newPage();
    await phone.goto(phoneAddress);
    await phone.waitForFunction(() => connected && lastState !== null);
    assert.ok(!phone.url().includes('pair='), phone.url());
    assert.ok(await phone.isVisible('#controls'));

    // Stop, then start a new session.
    await phone.tap('#stop');
    await until('a stopped session', () => status().SESSION === 'stopped');
    await phone.waitForFunction(() => document.getElementById('session').textContent === 'Session: stopped');
    await phone.tap('#start');
    await until('a new session', () => status().SESSION === 'running');
    await phone.waitForFunction(() => document.getElementById('start').disabled);

    simulate(3, 7);
    await until('three frames stacked', () => status().STACK_SIZE === 3);
    await phone.waitForFunction(() => document.getElementById('stack-size').textContent === 'Stack: 3');
    await until('a frame line for each', () => lines.trim().split('\n').filter(line => line.includes('"frame"')).length === 3);

    await phone.tap('#drop');
    await until('the last frame dropped', () => status().STACK_SIZE === 2);
    const frames = status().LAST_FRAMES;
    assert.equal(frames.at(-1).verdict, 'dropped');
    await phone.waitForFunction(() => document.querySelector('#recent li').textContent.includes('dropped'));

    await phone.evaluate(() => {
        const stretch = document.getElementById('stretch');
        stretch.value = 0.4;
        stretch.dispatchEvent(new Event('change'));
    });
    await until('the stretch changed', () => Math.abs(status().STRETCH - 0.4) < 0.01);
    await phone.tap('#annotations');
    await until('the annotations hidden', () => status().ANNOTATIONS === false);
    await phone.waitForFunction(() => !document.getElementById('annotations').checked);

    // The watcher's forged commands changed nothing of it either.
    await watcher.evaluate(() => socket.send(JSON.stringify({type: 'command', command: 'drop_last_frame'})));
    await new Promise(resolve => setTimeout(resolve, 500));
    assert.equal(status().STACK_SIZE, 2);

    await phone.waitForTimeout(300);
    await phone.screenshot({path: screenshotPath});
    await phone.tap('#night-toggle');
    await until('the night mode', () => status().NIGHT === true);
    await phone.waitForFunction(() => document.body.classList.contains('night'));
    await watcher.waitForFunction(() => document.body.classList.contains('night'));  // pages follow the computer
    await phone.waitForTimeout(300);
    await phone.screenshot({path: screenshotPath.replace(/\.png$/, '-night.png')});
    console.log('phone control: paired, stopped, started, dropped, stretched; the unpaired page refused');
}

try {
    await main();
} finally {
    if (context) await context.close();
    if (run && run.exitCode === null) {
        run.kill('SIGTERM');
        await new Promise(resolve => run.on('exit', resolve));
    }
    fs.rmSync(home, {recursive: true, force: true});
}
