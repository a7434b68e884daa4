// The viewer page as a phone shows it, once the stack has grown:
//   node viewer_on_phone.mjs URL MINIMUM_STACK_SIZE OUTPUT_PNG
// Waits until the overlay counts at least MINIMUM_STACK_SIZE frames and the picture is drawn.
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [url, minimumStackSize, output] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nightloom-phone-'));
const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    // A common phone held upright.
    viewport: {width: 393, height: 852},
    deviceScaleFactor: 1,
    isMobile: true,
    hasTouch: true,
});
try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(minimum => {
        const counted = /(\d+)/.exec(document.getElementById('stack-size').textContent);
        return counted && Number(counted[1]) >= minimum;
    }, Number(minimumStackSize), {timeout: 120000});
    await page.waitForFunction(() => viewer.world.getItemCount() === 1 && viewer.world.getItemAt(0).getFullyLoaded(),
        null, {timeout: 60000});
    await page.waitForTimeout(500);
    await page.screenshot({path: output});
} finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
}
