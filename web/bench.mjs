// The page's module in node, timed: frames of a size a second and rays a second, as
// `sponge-render --bench` prints them natively, so the two can be set side by side.
//   node web/bench.mjs [--site build-web/site] [--module simd|threads] [--threads N]
//                      [--size WxH] [--filter cross|quad|none] [--frames N]
// The threaded module starts its worker team on node's worker threads.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { availableParallelism } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";

const { values } = parseArgs({
  options: {
    site: { type: "string", default: "build-web/site" },
    module: { type: "string", default: "simd" },
    threads: { type: "string" },
    size: { type: "string", default: "1920x1080" },
    filter: { type: "string", default: "none" },
    frames: { type: "string", default: "30" },
  },
});
const [width, height] = values.size.split("x").map(Number);
const frames = Number(values.frames);
const threads = values.module === "threads" ? Number(values.threads ?? availableParallelism()) : 1;
if (!(width > 0 && height > 0 && frames > 0 && threads > 0) || !["simd", "threads"].includes(values.module)) {
  console.error("usage: node web/bench.mjs [--site DIR] [--module simd|threads] [--threads N] [--size WxH] " +
                "[--filter NAME] [--frames N]");
  process.exit(2);
}

const site = resolve(values.site);
const create = createRequire(import.meta.url)(join(site, `sponge-${values.module}.js`));
// node's fetch cannot read a path: the binary is handed over.
const module = await create({ wasmBinary: readFileSync(join(site, `sponge-${values.module}.wasm`)) });
const session = module.ccall("spongeStart", "number", ["number", "number", "string", "number", "number", "number",
                                                       "number"], [width, height, values.filter, 0, 0, 0, threads]);
if (!session) {
  console.error(`cannot start a ${values.size} session with the filter '${values.filter}'`);
  process.exit(1);
}
module._spongeFrame(session, 0, 0, 0, 0, 0);  // the first frame starts the team and fills the tables
const start = performance.now();
for (let i = 0; i < frames; ++i) module._spongeFrame(session, 0, 0, 0, 0, 0);
const seconds = (performance.now() - start) / 1000;
const rate = frames / seconds;
console.log(`${values.size} ${values.filter}, ${module.UTF8ToString(module._spongePathName(session))}, ` +
            `${threads} thread${threads > 1 ? "s" : ""}: ${frames} frames in ${seconds.toFixed(2)} s, ` +
            `${rate.toFixed(1)} fps, ${(rate * width * height / 1e6).toFixed(1)} M rays/s`);
module._spongeStop(session);
process.exit(0);
