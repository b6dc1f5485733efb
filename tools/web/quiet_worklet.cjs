// js-synthesizer's worklet posts its status ("playing", "playerPlaying") to
// the page after every 128-frame render quantum, some 345 messages a second
// that the page's main thread must take and decode. This copy posts it only
// when it changes; everything else is the package's own code.
//   node quiet_worklet.cjs IN.js OUT.js
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const text = fs.readFileSync(input, 'utf8');
// The render method of the minified worklet of js-synthesizer 1.11.0; its
// messaging helper's name is whatever the minifier chose.
const render = /process\((\w+),(\w+)\)\{if\(!this\.synth\)return!0;const (\w+)=this\.synth;return \3\.render\(\2\[0\]\),(\w+)\(this\._messaging,-1,"updateStatus",\{playing:\3\.isPlaying\(\),playerPlaying:\3\.isPlayerPlaying\(\)\}\),!0\}/g;
const found = text.match(render) || [];
if (found.length !== 1) {
  console.error(`quiet_worklet.cjs: ${input}: found the worklet's render method ${found.length} times, not once ` +
                '(a js-synthesizer other than the lockfile\'s?)');
  process.exit(1);
}
const quiet = text.replace(render, (_, inputs, outputs, s, post) =>
  `process(${inputs},${outputs}){if(!this.synth)return!0;const ${s}=this.synth;${s}.render(${outputs}[0]);` +
  `const p=${s}.isPlaying(),q=${s}.isPlayerPlaying();` +
  `return p===this._brPlaying&&q===this._brPlayerPlaying||(this._brPlaying=p,this._brPlayerPlaying=q,` +
  `${post}(this._messaging,-1,"updateStatus",{playing:p,playerPlaying:q})),!0}`);
fs.writeFileSync(output, quiet);
