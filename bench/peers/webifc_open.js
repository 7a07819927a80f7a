// web-ifc's open of a STEP file (IfcAPI.OpenModel on the file's bytes, which indexes the lines and reads entities
// when asked: its lazy open), timed, best of the rounds asked. Needs `npm install web-ifc` where node finds it.
const fs = require('fs');
const WebIFC = require('web-ifc');

async function main() {
    const [file, roundsText] = process.argv.slice(2);
    if (!file) {
        console.error('usage: node webifc_open.js FILE [ROUNDS]');
        process.exit(2);
    }
    const rounds = Number(roundsText || 3);
    const api = new WebIFC.IfcAPI();
    await api.Init();
    let best = Infinity, bestCpu = Infinity, lines = 0;
    for (let r = 0; r < rounds; ++r) {
        const t0 = process.hrtime.bigint(), c0 = process.cpuUsage();
        const data = fs.readFileSync(file);
        const id = api.OpenModel(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
        const t = Number(process.hrtime.bigint() - t0) / 1e9;
        const c = process.cpuUsage(c0);
        best = Math.min(best, t);
        bestCpu = Math.min(bestCpu, (c.user + c.system) / 1e6);
        lines = api.GetAllLines(id).size();
        api.CloseModel(id);
    }
    const peak = process.resourceUsage().maxRSS / 1024;
    console.log(`web-ifc open: ${best.toFixed(3)} s wall, ${bestCpu.toFixed(3)} s cpu (best of ${rounds}), ` +
                `${lines} lines, peak ${peak.toFixed(1)} MB`);
}
main();
