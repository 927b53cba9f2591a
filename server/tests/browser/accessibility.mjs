// axe-core's checks of the page as it stands, from the test's own node_modules: the server never
// serves axe. A serious or critical finding fails the test, named with the page state it is in.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export async function checkAccessibility(page, state) {
  // Evaluated through the browser's debugging protocol, so the page's script policy does not apply.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const findings = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.filter((found) => found.impact === 'serious' || found.impact === 'critical')
      .map((found) => ({ rule: found.id, impact: found.impact, help: found.help,
        where: found.nodes.slice(0, 4).map((node) => `${node.target.join(' ')}: ${node.failureSummary}`) }));
  });
  assert.deepEqual(findings, [], `accessibility of ${state} (${page.url()}):\n${JSON.stringify(findings, null, 2)}`);
}
