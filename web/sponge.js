"use strict";
// The page: reads its settings from the URL (and keeps the URL following the controls, so a
// link shows what the page shows), loads the WebAssembly module that fits it (the threaded
// one where the page is cross-origin isolated), renders frames on a paced schedule and shows
// each on a canvas as large as the screen allows. The state shows on <body> for whoever
// watches the page: data-state loading | running | stopped | error, data-module simd |
// threads, data-space up | held, data-fly on | off.
(function () {
  const body = document.body;
  const stage = document.getElementById("stage");
  const view = document.getElementById("view");
  const frameCanvas = document.getElementById("render");
  const fpsLine = document.getElementById("fps");
  const frameNumber = document.getElementById("frame");
  const stateLine = document.getElementById("state-line");
  const notice = document.getElementById("notice");
  const moduleLine = document.getElementById("module");
  const errorLine = document.getElementById("error");
  const playButton = document.getElementById("play");
  const flyButton = document.getElementById("fly");
  const sizeChoice = document.getElementById("size");
  const filterChoice = document.getElementById("filter");
  const cameraChoice = document.getElementById("camera");
  const stereoChoice = document.getElementById("stereo");
  const paceChoice = document.getElementById("pace");
  const flightFile = document.getElementById("flight-file");
  const bookmarkChoice = document.getElementById("bookmarks");
  const overlay = document.getElementById("overlay");
  const hint = document.getElementById("hint");

  let LARGEST_SIDE = 0, LARGEST_AREA = 0;  // the module's, once it is loaded
  const LARGEST_FRAME = 2147483647;
  const SIZES = ["240x180", "320x240", "480x270", "640x480", "960x540", "1280x720", "1920x1080", "2560x1440",
                 "3840x2160"];
  // The eye sizes offered for the cameras made for domes and headsets (the first one is what
  // the camera gets when no size is given, as in sponge-render).
  const EYE_SIZES = {
    perspective: SIZES,
    fisheye: ["180x180", "240x240", "360x360", "540x540", "720x720", "1080x1080", "1440x1440", "2048x2048", "4096x4096"],
    equirect: ["360x180", "720x360", "960x480", "1440x720", "1920x960", "2880x1440", "3840x1920"],
  };
  const DEFAULT_EYE_DISTANCE = "0.007";
  // size=auto: the frames measured before a size is chosen; the rendering time a frame may take
  // at the chosen size (a 60th of a second, less room to present it and to answer); seconds
  // below the pace before it steps down a size.
  const AUTO_FRAMES = 40;
  const AUTO_FRAME_MS = 10;
  const AUTO_SLOW_SECONDS = 5;
  // However many frames are asked for, an animation frame renders for no longer than this, so
  // that the page keeps answering keys and clicks.
  const BUDGET_MS = 40;
  const FAST_BUDGET_MS = 12;  // pace "as fast as it renders": frames per animation frame

  // ---- Settings ---------------------------------------------------------------------------

  // text as a message shows it: controls and the marks that turn text around written out.
  function shown(text) {
    return text.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]/g,
                        (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
  }

  // An Error that names the parameter and quotes its whole value.
  function badParameter(name, what, value) {
    const error = new Error(`${name}: expected ${what}, got '${shown(value)}'`);
    error.parameter = name;
    return error;
  }

  // A whole decimal number from lo to hi, or an Error naming the parameter and its value.
  function wholeNumber(name, text, lo, hi, what, value = text) {
    if (!/^[0-9]{1,10}$/.test(text) || Number(text) < lo || Number(text) > hi) throw badParameter(name, what, value);
    return Number(text);
  }

  function sizeOf(text) {
    const what = `WxH with each side from 1 to ${LARGEST_SIDE}, at most ${LARGEST_AREA} pixels`;
    const sides = /^([^x]*)x([^x]*)$/.exec(text);
    if (!sides) throw badParameter("size", what, text);
    const width = wholeNumber("size", sides[1], 1, LARGEST_SIDE, what, text);
    const height = wholeNumber("size", sides[2], 1, LARGEST_SIDE, what, text);
    if (width * height > LARGEST_AREA) throw badParameter("size", what, text);
    return { width, height };
  }

  // A decimal from lo to hi, or an Error naming the parameter and its value.
  function decimal(name, text, lo, hi, what) {
    if (!/^[0-9]+(\.[0-9]+)?$/.test(text) || Number(text) < lo || Number(text) > hi) throw badParameter(name, what, text);
    return Number(text);
  }

  // The frame sizes offered for a camera: its eyes' sizes, two eyes sharing each frame in stereo.
  function sizesFor(camera, stereo) {
    return EYE_SIZES[camera].map((size) => {
      const [w, h] = size.split("x").map(Number);
      return stereo === "top-bottom" ? `${w}x${2 * h}` : stereo === "side-by-side" ? `${2 * w}x${h}` : size;
    }).filter((size) => {
      const [w, h] = size.split("x").map(Number);
      return w <= LARGEST_SIDE && h <= LARGEST_SIDE && w * h <= LARGEST_AREA;
    });
  }

  // Why the module cannot draw a frame of these settings' size with their camera, or "".
  function cameraError(s) {
    return module.UTF8ToString(module.ccall("spongeCameraError", "number",
                                            ["string", "number", "string", "number", "number", "number"],
                                            [s.camera, s.fov, s.stereo, s.eyeDistance, s.width, s.height]));
  }

  function settingsOf(params) {
    const settings = { filter: "cross", width: 240, height: 180, frames: LARGEST_FRAME, from: 1, rawFirst: 0,
                       rawLast: 0, plain: false, present: "2d", per: 1, pace: "60", fly: false, flight: "", play: true, pose: "",
                       camera: "perspective", fov: 180, stereo: "none", eyeDistance: Number(DEFAULT_EYE_DISTANCE) };
    const text = (name) => params.get(name);
    if (params.has("filter")) {
      if (!filters.includes(text("filter"))) {
        throw badParameter("filter", `${filters.slice(0, -1).join(", ")} or ${filters[filters.length - 1]}`, text("filter"));
      }
      settings.filter = text("filter");
    }
    if (params.has("camera")) {
      if (!cameras.includes(text("camera"))) throw badParameter("camera", cameras.join(", "), text("camera"));
      settings.camera = text("camera");
    }
    if (params.has("fov")) {
      settings.fov = decimal("fov", text("fov"), 1, 360, "the fisheye's degrees across its circle, 1 to 360");
      if (settings.camera !== "fisheye") throw badParameter("fov", "camera=fisheye beside it", text("fov"));
    }
    if (params.has("stereo")) {
      if (!stereoLayouts.includes(text("stereo"))) throw badParameter("stereo", stereoLayouts.join(", "), text("stereo"));
      settings.stereo = text("stereo");
    }
    if (params.has("eye-distance")) {
      settings.eyeDistance = decimal("eye-distance", text("eye-distance"), 0, 1, "world units from 0 to 1");
      if (settings.stereo === "none") throw badParameter("eye-distance", "stereo= beside it", text("eye-distance"));
    }
    // Without a size (or size=auto) the page finds the largest of the camera's sizes this
    // machine keeps the intended pace at, from the camera's smallest.
    settings.auto = !params.has("size") || text("size") === "auto";
    Object.assign(settings, sizeOf(settings.auto ? sizesFor(settings.camera, settings.stereo)[0] : text("size")));
    const refused = cameraError(settings);
    if (refused) {
      const error = new Error(`size: ${refused}, got '${settings.width}x${settings.height}'`);
      error.parameter = "size";
      throw error;
    }
    if (params.has("frames")) {
      settings.frames = wholeNumber("frames", text("frames"), 1, LARGEST_FRAME, "a whole number of frames from 1");
    }
    // frame= is what a link carries, from= what a start asks for: the same thing.
    for (const name of ["from", "frame"]) {
      if (!params.has(name)) continue;
      if (name === "frame" && params.has("from")) throw badParameter("frame", "frame= or from=, not both", text("frame"));
      settings.from = wholeNumber(name, text(name), 1, settings.frames,
                                  `a whole frame number from 1 to the last (${settings.frames})`);
    }
    if (params.has("raw")) {
      const what = "FROM-TO with whole frame numbers from 1, FROM not after TO";
      const range = /^([^-]*)-([^-]*)$/.exec(text("raw"));
      if (!range) throw badParameter("raw", what, text("raw"));
      settings.rawFirst = wholeNumber("raw", range[1], 1, LARGEST_FRAME, what, text("raw"));
      settings.rawLast = wholeNumber("raw", range[2], 1, LARGEST_FRAME, what, text("raw"));
      if (settings.rawFirst > settings.rawLast) throw badParameter("raw", what, text("raw"));
    }
    if (params.has("path")) {
      if (text("path") !== "plain" && text("path") !== "fast") throw badParameter("path", "plain or fast", text("path"));
      settings.plain = text("path") === "plain";
    }
    if (params.has("present")) {
      if (text("present") !== "2d" && text("present") !== "webgl") throw badParameter("present", "2d or webgl", text("present"));
      settings.present = text("present");
    }
    if (params.has("per")) settings.per = wholeNumber("per", text("per"), 1, 1000, "frames per animation frame, 1 to 1000");
    if (params.has("pace")) {
      if (text("pace") !== "60" && text("pace") !== "max") throw badParameter("pace", "60 or max", text("pace"));
      settings.pace = text("pace");
    }
    for (const flag of ["fly", "play"]) {
      if (params.has(flag)) {
        if (text(flag) !== "0" && text(flag) !== "1") throw badParameter(flag, "0 or 1", text(flag));
        settings[flag] = text(flag) === "1";
      }
    }
    if (params.has("flight")) {
      // A control character would reach fetch as some other address (the page itself, say).
      if (text("flight") === "" || shown(text("flight")) !== text("flight")) {
        throw badParameter("flight", "the address of a flight file", text("flight"));
      }
      settings.flight = text("flight");
    }
    // A link's view: free flight from the frame, at this pose.
    if (params.has("pose")) {
      const what = "p0,p1,p2,a1,a2,single: five numbers single precision holds and 0 or 1";
      const fields = text("pose").split(",");
      const number = /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/;
      const FLOAT_LARGEST = 3.4028234663852886e38;
      if (fields.length !== 6 || !fields.slice(0, 5).every((f) => number.test(f) && Math.abs(Number(f)) <= FLOAT_LARGEST) ||
          !/^[01]$/.test(fields[5])) {
        throw badParameter("pose", what, text("pose"));
      }
      if (settings.flight) throw badParameter("pose", "no flight= beside it (the flight flies the camera)", text("pose"));
      settings.pose = fields.join(" ");
      settings.fly = true;
    }
    return settings;
  }

  let settings;
  let filters = [], cameras = [], stereoLayouts = [];

  // The URL, rewritten to say what the controls say (nothing is loaded again).
  function followInUrl(changes) {
    const params = new URLSearchParams(location.search);
    for (const [name, value] of Object.entries(changes)) {
      if (value === null) params.delete(name);
      else params.set(name, value);
    }
    history.replaceState(null, "", `${location.pathname}?${params.toString()}`);
  }

  // ---- Showing the frame ------------------------------------------------------------------

  // The largest size of the frame's aspect within the stage, in device pixels, as the window
  // host fits a frame: the enlargement is decided by the screen's own pixels, each the frame
  // pixel under its centre, so a high-density screen shows the frame sharp.
  function fitView() {
    if (!settings || !module) return;
    const dpr = window.devicePixelRatio || 1;
    const areaWidth = Math.floor(stage.clientWidth * dpr), areaHeight = Math.floor(stage.clientHeight * dpr);
    const fit = module._spongeFit(settings.width, settings.height, areaWidth, areaHeight) >> 2;
    const fitWidth = module.HEAP32[fit], fitHeight = module.HEAP32[fit + 1];
    if (view.width !== fitWidth || view.height !== fitHeight) {
      view.width = fitWidth;
      view.height = fitHeight;
    }
    view.style.width = `${fitWidth / dpr}px`;
    view.style.height = `${fitHeight / dpr}px`;
    // Centred on whole device pixels, so that no resampling blurs the picture.
    view.style.left = `${Math.floor((areaWidth - fitWidth) / 2) / dpr}px`;
    view.style.top = `${Math.floor((areaHeight - fitHeight) / 2) / dpr}px`;
    present();
  }

  // The frame on the canvas on screen, enlarged by the module (the browser's own nearest
  // sampling does not keep to the pixel-centre rule at every size), or with present=webgl by
  // a WebGL2 shader that keeps the same rule in whole numbers.
  function present() {
    if (!session) return;
    if (settings.present === "webgl") {
      if (gl || webglSetUp()) {
        presentWebgl();
        return;
      }
      notice.textContent = "this browser has no WebGL2: present=webgl falls back to the 2d canvas";
      settings.present = "2d";
    }
    const at = module._spongeShow(session, view.width, view.height);
    if (!at) {
      notice.textContent = `not enough memory to show the frame at ${view.width}x${view.height}`;
      return;
    }
    view.getContext("2d").putImageData(new ImageData(heapBytes(at, view.width * view.height * 4), view.width, view.height), 0, 0);
  }

  // The frame's words uploaded as a texture of bytes B, G, R, 0 (little-endian 0x00RRGGBB) at
  // the frame's size; each device pixel takes texel floor((2x + 1) w / 2W), as scaleFrame does.
  let gl = null, glSizes = null, glFrameSize = "";
  const VERTEX_SHADER = `#version 300 es
    void main() {
      vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
      gl_Position = vec4(corner * 4.0 - 1.0, 0.0, 1.0);
    }`;
  const FRAGMENT_SHADER = `#version 300 es
    precision highp float;
    precision highp int;
    uniform highp usampler2D frame;
    uniform uvec4 sizes;  // frame width, height; canvas width, height
    out vec4 colour;
    void main() {
      uint x = uint(gl_FragCoord.x), y = sizes.w - 1u - uint(gl_FragCoord.y);
      uvec4 t = texelFetch(frame, ivec2((2u * x + 1u) * sizes.x / (2u * sizes.z),
                                        (2u * y + 1u) * sizes.y / (2u * sizes.w)), 0);
      colour = vec4(vec3(t.zyx) / 255.0, 1.0);
    }`;
  function webglSetUp() {
    gl = view.getContext("webgl2", { preserveDrawingBuffer: true, antialias: false, alpha: false });
    if (!gl) return false;
    const shader = (type, source) => {
      const made = gl.createShader(type);
      gl.shaderSource(made, source);
      gl.compileShader(made);
      if (!gl.getShaderParameter(made, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(made));
      return made;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX_SHADER));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    glSizes = gl.getUniformLocation(program, "sizes");
    gl.uniform1i(gl.getUniformLocation(program, "frame"), 0);
    // The one texture, bound for good.
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    return true;
  }
  function presentWebgl() {
    const width = settings.width, height = settings.height;
    const at = module._spongeShownWords(session);
    const bytes = module.HEAPU8.subarray(at, at + width * height * 4);
    if (glFrameSize !== `${width}x${height}`) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8UI, width, height, 0, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE, bytes);
      glFrameSize = `${width}x${height}`;
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE, bytes);
    }
    gl.viewport(0, 0, view.width, view.height);
    gl.uniform4ui(glSizes, width, height, view.width, view.height);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  // Bytes of the module's memory for an ImageData, which cannot hold a view of shared memory
  // (the threaded module's): then a copy.
  function heapBytes(at, count) {
    return threaded ? new Uint8ClampedArray(module.HEAPU8.subarray(at, at + count))
                    : new Uint8ClampedArray(module.HEAPU8.buffer, at, count);
  }

  new ResizeObserver(fitView).observe(stage);
  // A window moved to a screen of another density changes the ratio without resizing anything.
  function watchDensity() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
      fitView();
      watchDensity();
    }, { once: true });
  }
  watchDensity();

  function showError(message) {
    stage.hidden = true;
    errorLine.hidden = false;
    errorLine.textContent = message;
    fpsLine.textContent = "";
    body.dataset.state = "error";
  }

  function download(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  const eightDigits = (n) => String(n).padStart(8, "0");

  // ---- Input ------------------------------------------------------------------------------

  let spaceKey = false, touchHold = false;
  let controlBits = {};         // the module's free-flight controls: name -> bit
  const heldKeys = new Set();   // event.code of the keys held
  let pressed = 0;              // pressed controls since the last animation frame
  let dragX = 0, dragY = 0, wheel = 0;
  const touches = new Map();    // pointerId -> last position, for touches on the canvas
  let mouseDrag = null;

  // The keys that fly, from the module's table: code -> control, for keys held and pressed.
  const FLIGHT_KEYS = {};
  const FLIGHT_PRESSES = {};

  function updateSpace() {
    body.dataset.space = spaceKey || touchHold ? "held" : "up";
  }

  function flying() { return body.dataset.fly === "on"; }

  // Keys typed into a list or a button belong to it.
  function forAControl(event) {
    return event.target instanceof HTMLSelectElement || event.target instanceof HTMLInputElement ||
           (event.target instanceof HTMLButtonElement && (event.code === "Space" || event.code === "Enter"));
  }

  addEventListener("keydown", (event) => {
    if ((forAControl(event) && event.code !== "Escape") || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.code === "Space") {
      spaceKey = true;
      updateSpace();
      event.preventDefault();
    } else if (event.code === "Escape") {
      // Escape with the pointer locked or in fullscreen only leaves that, as the browser's
      // own Escape does.
      if (mouseLooks()) document.exitPointerLock();
      else if (document.fullscreenElement) document.exitFullscreen();
      else stopRunning("stopped (Escape)");
    } else if (event.code === "KeyF" && !event.repeat) {
      toggleFullscreen();
    } else if (event.code === "KeyP" && !event.repeat) {
      savePng();
    } else if (event.code === "KeyH" && !event.repeat) {
      toggleOverlay();
    } else if (flying() && event.code === "KeyK" && !event.repeat) {
      addKeyframe();
    } else if (flying() && /^Digit[1-9]$/.test(event.code) && !event.repeat) {
      const number = Number(event.code.slice(5));
      if (event.shiftKey) goToBookmark(number);
      else storeBookmark(number);
      event.preventDefault();
    } else if (flying() && (event.code in FLIGHT_KEYS || event.code in FLIGHT_PRESSES)) {
      if (event.code in FLIGHT_PRESSES && !event.repeat) pressed |= 1 << controlBits[FLIGHT_PRESSES[event.code]];
      heldKeys.add(event.code);
      event.preventDefault();
    }
  });
  addEventListener("keyup", (event) => {
    if (event.code === "Space") {
      spaceKey = false;
      updateSpace();
    }
    heldKeys.delete(event.code);
  });
  // A key released while the page had no focus is never seen: losing the focus releases it all.
  addEventListener("blur", () => {
    spaceKey = touchHold = false;
    heldKeys.clear();
    touches.clear();
    mouseDrag = null;
    updateSpace();
  });

  view.addEventListener("pointerdown", (event) => {
    view.setPointerCapture(event.pointerId);
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      // Without free flight a touch held on the picture is Space held.
      if (!flying()) {
        touchHold = true;
        updateSpace();
      }
      event.preventDefault();
    } else if (event.button === 0) {
      mouseDrag = { x: event.clientX, y: event.clientY, moved: 0 };
    }
  });
  // A click on the picture while flying locks the pointer: the mouse then turns the view
  // without a button held, its raw motion where the browser offers it. Escape lets it go.
  const mouseLooks = () => document.pointerLockElement === view;
  view.addEventListener("click", () => {
    if (!flying() || mouseLooks() || (lastDrag && lastDrag.moved > 3)) return;
    // Raw motion is not offered everywhere (nor is a promise by older browsers): then the
    // plain lock.
    const lock = (options) => Promise.resolve().then(() => view.requestPointerLock(options));
    lock({ unadjustedMovement: true }).catch(() => lock()).catch(() => {
      notice.textContent = "the browser keeps the pointer here: drag to turn";
    });
  });
  let lastDrag = null;
  view.addEventListener("pointermove", (event) => {
    const dpr = window.devicePixelRatio || 1;
    if (mouseLooks()) {
      if (flying()) {
        dragX += Math.round(event.movementX * dpr);
        dragY += Math.round(event.movementY * dpr);
      }
      return;
    }
    const last = event.pointerType === "touch" ? touches.get(event.pointerId) : mouseDrag;
    if (!last) return;
    // One finger (or the mouse) turns the view, by the screen pixels it moved.
    if (flying() && (event.pointerType !== "touch" || touches.size === 1)) {
      dragX += Math.round((event.clientX - last.x) * dpr);
      dragY += Math.round((event.clientY - last.y) * dpr);
    }
    if (last.moved !== undefined) last.moved += Math.abs(event.clientX - last.x) + Math.abs(event.clientY - last.y);
    last.x = event.clientX;
    last.y = event.clientY;
  });
  function pointerEnd(event) {
    if (event.pointerType === "touch") {
      touches.delete(event.pointerId);
      if (touches.size === 0) {
        touchHold = false;
        updateSpace();
      }
    } else {
      lastDrag = mouseDrag;
      mouseDrag = null;
    }
  }
  view.addEventListener("pointerup", pointerEnd);
  view.addEventListener("pointercancel", pointerEnd);
  view.addEventListener("contextmenu", (event) => event.preventDefault());
  view.addEventListener("wheel", (event) => {
    if (!flying()) return;
    wheel += event.deltaY < 0 ? 1 : event.deltaY > 0 ? -1 : 0;
    event.preventDefault();
  }, { passive: false });

  // The first standard gamepad as the module maps it (the live view's mapping): its controls,
  // drag and raw button now. Polled a frame at a time, as the Gamepad API has it.
  const AT_REST = { controls: 0, dragX: 0, dragY: 0, raw: 0 };
  function gamepadNow() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const pad = Array.from(pads).find((p) => p && p.connected && p.mapping === "standard");
    if (!pad) return AT_REST;
    const axis = (i) => Number(pad.axes[i]) || 0;
    const button = (i) => (pad.buttons[i] ? Number(pad.buttons[i].value) || 0 : 0);
    const raw = pad.buttons[0] && pad.buttons[0].pressed ? 1 : 0;
    if (!flying()) return { ...AT_REST, raw };
    const at = module._spongeGamepad(axis(0), axis(1), axis(2), axis(3), button(6), button(7)) >> 2;
    return { controls: module.HEAP32[at], dragX: module.HEAP32[at + 1], dragY: module.HEAP32[at + 2], raw };
  }

  // The controls held now, and those pressed since the last call, as the module's bits.
  function takeControls() {
    let bits = pressed;
    pressed = 0;
    for (const code of heldKeys) {
      if (code in FLIGHT_KEYS) bits |= 1 << controlBits[FLIGHT_KEYS[code]];
    }
    if (touches.size >= 2) bits |= 1 << controlBits.forward;  // two fingers held: forward
    return bits;
  }

  // ---- The animation ----------------------------------------------------------------------

  let module = null, session = 0, threaded = false, threads = 1;
  let frame = 0, lastFrame = LARGEST_FRAME, running = false;
  let flight = null;  // { text, name } of the flight the camera follows, or null

  function setState(state, line) {
    body.dataset.state = state;
    stateLine.textContent = line;
    playButton.textContent = state === "running" ? "Stop" : "Play";
  }

  function stopRunning(why) {
    if (!running) return;
    running = false;
    setState("stopped", why);  // the last frame-rate line stays beside it
    linkToFrameShown();
  }

  // The frame on the canvas and its pose, a flight file's fields (p0 p1 p2 a1 a2 single):
  // { frame, pose }, or null before the first.
  function poseShown() {
    const line = session ? module.UTF8ToString(module._spongePoseLine(session)) : "";
    if (!line) return null;
    const fields = line.split(" ");
    return { frame: Number(fields[0]), pose: fields.slice(1, 7) };
  }

  // Free flight steers the camera: its pose is the view's own, not a flight's.
  const freeFlying = () => flying() && !flight;

  // The address says which frame is on the canvas, and in free flight its pose: a link to it.
  function linkToFrameShown() {
    const shown = poseShown();
    if (!shown) return;
    followInUrl({ from: null, frame: String(shown.frame), pose: freeFlying() ? shown.pose.join(",") : null });
  }

  function startRunning() {
    if (running || !session) return;
    if (frame >= lastFrame) newSession();  // played to its end: from the start again
    running = true;
    module._spongeSetPace(session, 60);  // the schedule starts afresh
    setState("running", seeking ? `starting at frame ${settings.from}` : "");
    requestAnimationFrame(animate);
  }

  // text in the module's heap, for a call that takes a string of any length (ccall would copy
  // it onto the module's small stack); 0 when the heap has no room for it.
  function heapString(text) {
    const bytes = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(bytes);
    if (at) module.stringToUTF8(text, at, bytes);
    return at;
  }

  // call(at) with the flight file's line "frame p0 p1 p2 a1 a2 single" at at in the module's
  // heap; 0 when the heap has no room for it.
  function withPoseLine(frame, pose, call) {
    const at = heapString(`${frame} ${pose}`);
    const result = at ? call(at) : 0;
    module._free(at);
    return result;
  }

  // The flight for the session to fly; "" or why it was refused.
  function loadFlight(text, name) {
    const textAt = heapString(text), nameAt = heapString(name);
    const refused = textAt && nameAt ? module.UTF8ToString(module._spongeLoadFlight(session, textAt, nameAt))
                                     : `not enough memory for the flight ${name}`;
    module._free(textAt);
    module._free(nameAt);
    return refused;
  }

  function newSession() {
    if (session) module._spongeStop(session);
    session = module.ccall("spongeStart", "number",
                           ["number", "number", "string", "number", "number", "number", "number"],
                           [settings.width, settings.height, settings.filter, settings.plain ? 1 : 0,
                            settings.rawFirst, settings.rawLast, threads]);
    if (!session || !module.ccall("spongeSetCamera", "number", ["number", "string", "number", "string", "number"],
                                  [session, settings.camera, settings.fov, settings.stereo, settings.eyeDistance])) {
      showError(`not enough memory for a ${settings.width}x${settings.height} frame`);
      return false;
    }
    frame = 0;
    inHand = false;
    seeking = false;
    startMeasuring();
    frameNumber.textContent = "0";
    lastFrame = settings.frames;
    if (flight) {
      const refused = loadFlight(flight.text, flight.name);
      if (refused) return refused;
      lastFrame = Math.min(lastFrame, module._spongeFlightEnd(session));
    }
    // A link's view is drawn raw at its frame: nothing before it is needed. A start at a frame
    // otherwise: the frames before it are bracketed, not drawn (animate runs the warm-up);
    // free flight takes the camera once it is done.
    if (settings.pose) {
      const opened = withPoseLine(settings.from, settings.pose,
                                  (at) => module._spongeOpenAt(session, settings.from, at));
      if (!opened) return `pose: cannot fly from '${settings.pose}'`;
      frame = settings.from - 1;
      frameNumber.textContent = String(frame);
    } else {
      seeking = settings.from > 1 && module._spongeSeekBegin(session, settings.from) === 1;
      if (!seeking) module._spongeFly(session, flying() ? 1 : 0);
    }
    moduleLine.textContent = `${module.UTF8ToString(module._spongePathName(session))}, ` +
                             `${threads} thread${threads > 1 ? "s" : ""}`;
    frameCanvas.width = settings.width;
    frameCanvas.height = settings.height;
    fitView();
    return true;
  }

  // The frame at its render size on the hidden canvas, exactly as rendered: what Save PNG keeps.
  function frameCanvasNow() {
    const at = module._spongeRgba(session);
    const pixels = heapBytes(at, settings.width * settings.height * 4);
    frameCanvas.getContext("2d").putImageData(new ImageData(pixels, settings.width, settings.height), 0, 0);
    return frameCanvas;
  }

  // For whoever inspects the page (its tests read the exact frame from here).
  self.spongeFrameCanvas = () => (session && !inHand ? frameCanvasNow() : frameCanvas);

  // A frame is drawn in bands (the module keeps the frame in hand between calls), so that the
  // page answers between them however long a whole frame takes. The canvas shows whole frames
  // only: it is drawn when a frame is done and no other has begun.
  let inHand = false, frameInHand = 0, lastFrameMs = 0;
  let seeking = false;  // the warm-up of a start at a frame runs

  // Draws the frame in hand for at most budget milliseconds; true once it is done.
  function continueFrame(budget) {
    const began = performance.now();
    if (!module._spongeFrameContinue(session, Math.max(budget, 0))) return false;
    inHand = false;
    frame = frameInHand;
    lastFrameMs = performance.now() - began;
    if (autoSize.measuring) {
      autoSize.renderMs += lastFrameMs;
      ++autoSize.frames;
    }
    return true;
  }

  // ---- size=auto ----------------------------------------------------------------------------

  // The measurement of the session's first frames, and the seconds spent below the pace.
  let autoSize = { measuring: false, renderMs: 0, frames: 0, slowSeconds: 0 };

  function startMeasuring() {
    autoSize = { measuring: settings.auto, renderMs: 0, frames: 0, slowSeconds: 0 };
  }

  const areaOf = (size) => size.split("x").reduce((a, b) => a * b, 1);

  // After the first frames: the largest size whose frames, at the rate measured per pixel,
  // render within AUTO_FRAME_MS.
  function chooseAutoSize() {
    if (!autoSize.measuring || autoSize.frames < AUTO_FRAMES || !running) return;
    autoSize.measuring = false;
    const msPerPixel = autoSize.renderMs / autoSize.frames / (settings.width * settings.height);
    const sizes = sizesFor(settings.camera, settings.stereo);
    const fits = sizes.filter((size) => areaOf(size) * msPerPixel <= AUTO_FRAME_MS);
    const best = fits.length ? fits[fits.length - 1] : sizes[0];
    if (best !== `${settings.width}x${settings.height}`) resizeKeepingPlace(best);
    else notice.textContent = `size auto: ${best} keeps 60 frames a second here`;
  }

  // Once a second while running at the intended pace: long below it, a size smaller.
  function reviseAutoSize() {
    if (!settings.auto || autoSize.measuring || settings.pace !== "60" || settings.per !== 1 || !running) return;
    autoSize.slowSeconds = shownRate < 54 ? autoSize.slowSeconds + 1 : 0;
    if (autoSize.slowSeconds < AUTO_SLOW_SECONDS) return;
    const sizes = sizesFor(settings.camera, settings.stereo);
    const at = sizes.indexOf(`${settings.width}x${settings.height}`);
    if (at > 0) resizeKeepingPlace(sizes[at - 1]);
    autoSize.slowSeconds = 0;
  }

  // Another size, going on from the frame on the canvas: in free flight from its pose (the
  // next frame drawn raw, as a link's), else from the next frame exactly.
  function resizeKeepingPlace(size) {
    const shown = poseShown();
    Object.assign(settings, sizeOf(size));
    if (shown && shown.frame < lastFrame) {
      settings.from = shown.frame + 1;
      settings.pose = freeFlying() ? shown.pose.join(" ") : "";
    }
    showSizes();
    running = false;
    if (newSession() === true) {
      autoSize.measuring = false;
      startRunning();
      notice.textContent = `size auto: ${size} keeps 60 frames a second here`;
    }
  }

  function animate(now) {
    lastAnimate = performance.now();
    if (!running) return;
    if (seeking) {
      if (!module._spongeSeekContinue(session, BUDGET_MS)) {
        requestAnimationFrame(animate);
        return;
      }
      seeking = false;
      frame = settings.from - 1;
      module._spongeFly(session, flying() ? 1 : 0);
      setState("running", "");
    }
    // How many frames this animation frame: at the intended pace one each 1/60 s on an absolute
    // schedule (a display faster than 60 Hz waits, a long stall starts the schedule afresh); as
    // fast as it renders, as many as fit a short budget; per=K asks for K.
    let wanted = settings.per;
    let budget = BUDGET_MS;
    if (settings.pace === "max") {
      wanted = LARGEST_FRAME;
      budget = FAST_BUDGET_MS;
    } else if (settings.per === 1) {
      wanted = inHand ? 1 : module._spongeFrameDue(session, now * 1000);
    }
    const done = drawFrames(wanted, budget) + doneBetween;
    doneBetween = 0;
    if (done > 0 && !inHand) {
      present();
      frameNumber.textContent = String(frame);
      countShown(now);
      showOverlay();
      chooseAutoSize();
    }
    if (!inHand && frame >= lastFrame) {
      stopRunning(`stopped after frame ${frame}`);
      return;
    }
    requestAnimationFrame(animate);
    drawBetween();
  }

  // Draws up to wanted frames (the one in hand first) for about budget milliseconds; the
  // number of frames finished.
  function drawFrames(wanted, budget) {
    const started = performance.now();
    const spent = () => performance.now() - started;
    const spaceHeld = spaceKey || touchHold ? 1 : 0;
    let done = 0;
    for (;;) {
      if (!inHand) {
        // Another frame only where one is wanted and, after the first, is likely to be done
        // within the budget: a frame left in hand would keep the canvas from the last one.
        if (done >= wanted || frame >= lastFrame || (done > 0 && spent() + lastFrameMs >= budget)) break;
        const pad = gamepadNow();
        frameInHand = module._spongeFrameBegin(session, spaceHeld || pad.raw, takeControls() | pad.controls,
                                               dragX + pad.dragX, dragY + pad.dragY, wheel);
        dragX = dragY = wheel = 0;
        inHand = true;
      }
      if (!continueFrame(budget - spent())) break;
      ++done;
    }
    return done;
  }

  // Between animation frames the processors would wait for the display: a frame still in hand
  // goes on in tasks of its own meanwhile (the page answering between them), and as fast as it
  // renders, further frames too; the next animation frame shows the last one finished.
  // Only while animation frames come: a hidden page gets none, and draws nothing.
  const between = new MessageChannel();
  let drawingBetween = false, doneBetween = 0, lastAnimate = 0;
  function drawBetween() {
    const more = inHand || (settings.pace === "max" && frame < lastFrame);
    if (drawingBetween || !more || performance.now() - lastAnimate > 100) return;
    drawingBetween = true;
    between.port2.postMessage(0);
  }
  between.port1.onmessage = () => {
    drawingBetween = false;
    if (!running || seeking) return;
    doneBetween += drawFrames(settings.pace === "max" ? LARGEST_FRAME : 0, FAST_BUDGET_MS);
    drawBetween();
  };

  // Calls then once no frame is in hand, drawing the rest of it a band per animation frame.
  function whenWhole(then) {
    if (!inHand) {
      then();
      return;
    }
    requestAnimationFrame(() => {
      if (continueFrame(BUDGET_MS)) {
        present();
        frameNumber.textContent = String(frame);
      }
      whenWhole(then);
    });
  }

  // ---- Controls ---------------------------------------------------------------------------

  const leaveButton = document.getElementById("leave-fullscreen");
  let leaveTimer = 0;
  let leftByKeyboard = false;

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch((error) => { notice.textContent = `fullscreen: ${error.message}`; });
  }

  function showLeaveButton() {
    if (!document.fullscreenElement) return;
    leaveButton.classList.add("shown");
    clearTimeout(leaveTimer);
    leaveTimer = setTimeout(() => leaveButton.classList.remove("shown"), 2500);
  }

  // Fullscreen shows the stage alone, which takes the keyboard's focus from the controls: it
  // goes to the way out, and back to the Fullscreen button after.
  function onFullscreenChange() {
    const full = document.fullscreenElement !== null;
    leaveButton.hidden = !full;
    if (full && !stage.contains(document.activeElement)) leaveButton.focus();
    if (!full && leftByKeyboard) document.getElementById("fullscreen").focus();
    leftByKeyboard = false;
    fitView();
    showLeaveButton();
  }

  function savePng() {
    if (!session || frame === 0) return;
    whenWhole(() => {
      const name = `sponge-${eightDigits(frame)}.png`;
      frameCanvasNow().toBlob((blob) => download(blob, name), "image/png");
      lastFile = name;
      showOverlay();
    });
  }

  // ---- The overlay (H) -----------------------------------------------------------------------

  // Frames shown a second, over about a second; the file saved last.
  let shownCount = 0, shownSince = 0, shownRate = 0, lastFile = "";

  function countShown(now) {
    if (shownSince === 0) shownSince = now;
    ++shownCount;
    if (now - shownSince >= 1000) {
      shownRate = (shownCount * 1000) / (now - shownSince);
      shownCount = 0;
      shownSince = now;
      reviseAutoSize();
    }
  }

  function showOverlay() {
    if (overlay.hidden || !session) return;
    const pace = settings.pace === "60" ? 60 : 0;
    overlay.textContent = module.ccall("spongeOverlay", "string", ["number", "number", "number", "string"],
                                       [session, shownRate, pace, lastFile]);
  }

  function toggleOverlay() {
    overlay.hidden = !overlay.hidden;
    hint.hidden = true;
    try {
      localStorage.setItem("sponge-overlay-seen", "1");
    } catch {
      // storage refused: the hint comes again next time
    }
    showOverlay();
  }

  function saveFlight() {
    if (!session || frame === 0) return;
    const text = module.UTF8ToString(module._spongeFlightText(session));
    if (!text) {
      notice.textContent = "the flight is longer than the page keeps";
      return;
    }
    download(new Blob([text], { type: "text/plain" }), `sponge-${eightDigits(frame)}.flight`);
    lastFile = `sponge-${eightDigits(frame)}.flight`;
    showOverlay();
  }

  // ---- Keyframes and bookmarks ------------------------------------------------------------

  function addKeyframe() {
    if (!session || !poseShown()) return;
    const count = module._spongeKeyframe(session);
    notice.textContent = `keyframe ${count} at frame ${frame}: Save keys keeps them as a tour`;
  }

  function saveKeyframes() {
    if (!session) return;
    const text = module.UTF8ToString(module._spongeKeyframesText(session));
    if (!text) {
      notice.textContent = "no keyframes yet: K while flying adds the view on screen";
      return;
    }
    const first = text.split("\n").find((line) => line && !line.startsWith("#")).split(" ")[0];
    const name = `sponge-keys-${eightDigits(Number(first))}.flight`;
    download(new Blob([text], { type: "text/plain" }), name);
    lastFile = name;
    showOverlay();
  }

  // Bookmarks 1 to 9, kept in the browser: { "3": { frame, pose: "p0 p1 p2 a1 a2 single" } }.
  function bookmarks() {
    try {
      const kept = JSON.parse(localStorage.getItem("sponge-bookmarks") || "{}");
      return kept && typeof kept === "object" ? kept : {};
    } catch {
      return {};
    }
  }

  function showBookmarks() {
    const kept = bookmarks();
    const options = [new Option("Bookmarks", "")];
    for (let number = 1; number <= 9; ++number) {
      const mark = kept[number];
      if (mark && typeof mark.pose === "string") options.push(new Option(`${number}: frame ${mark.frame}`, String(number)));
    }
    bookmarkChoice.replaceChildren(...options);
    bookmarkChoice.value = "";
  }

  function storeBookmark(number) {
    const shown = poseShown();
    if (!shown) return;
    const kept = bookmarks();
    kept[number] = { frame: shown.frame, pose: shown.pose.join(" ") };
    try {
      localStorage.setItem("sponge-bookmarks", JSON.stringify(kept));
      notice.textContent = `bookmark ${number}: frame ${shown.frame} (Shift+${number} comes back)`;
    } catch {
      notice.textContent = `bookmark ${number}: the browser keeps no storage for this page`;
    }
    showBookmarks();
  }

  // The camera at the bookmark's pose in the next frame, in free flight.
  function goToBookmark(number) {
    const mark = bookmarks()[number];
    if (!session || !mark || typeof mark.pose !== "string") return;
    if (!flying()) setFly(true);
    const jumped = withPoseLine(1, mark.pose, (at) => module._spongeJump(session, at));
    notice.textContent = jumped ? `bookmark ${number}` : `bookmark ${number} holds no pose`;
  }

  function setFly(on) {
    body.dataset.fly = on ? "on" : "off";
    flyButton.setAttribute("aria-pressed", on ? "true" : "false");
    if (session && !seeking) module._spongeFly(session, on ? 1 : 0);
    followInUrl({ fly: on ? "1" : null });
  }

  // The camera follows the flight from frame 1; a flight refused leaves the page as it was,
  // but for a start from frame 1, and says why.
  function playFlight(text, name) {
    const previous = flight;
    flight = { text, name };
    running = false;
    const started = newSession();
    if (started === true) {
      notice.textContent = "";
      startRunning();
      return;
    }
    if (started === false) return;  // no memory: said already
    flight = previous;
    notice.textContent = started;
    if (newSession() === true) startRunning();
  }

  // After a bad parameter or flight, the page waits with its controls at the defaults: the
  // first one used goes on from there.
  function goOn() {
    if (body.dataset.state !== "error") return;
    errorLine.hidden = true;
    stage.hidden = false;
    if (newSession() === true) setState("stopped", "stopped");
  }

  const goingOn = (handler) => (...args) => {
    goOn();
    handler(...args);
  };

  function wireControls() {
    // A button clicked with the mouse hands the keyboard back to the picture, so that Space
    // shows raw frames again rather than pressing the button; from the keyboard it keeps it.
    for (const button of document.querySelectorAll("#controls button")) {
      button.addEventListener("click", (event) => { if (event.detail > 0) view.focus({ preventScroll: true }); });
    }
    playButton.addEventListener("click", goingOn(() => (running ? stopRunning("stopped") : startRunning())));
    document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);
    document.getElementById("save-png").addEventListener("click", savePng);
    document.getElementById("save-flight").addEventListener("click", saveFlight);
    document.getElementById("save-keys").addEventListener("click", saveKeyframes);
    bookmarkChoice.addEventListener("change", goingOn(() => {
      if (bookmarkChoice.value) goToBookmark(Number(bookmarkChoice.value));
      bookmarkChoice.value = "";
    }));
    document.getElementById("open-flight").addEventListener("click", () => flightFile.click());
    flyButton.addEventListener("click", goingOn(() => setFly(!flying())));
    flightFile.addEventListener("change", async () => {
      const file = flightFile.files[0];
      flightFile.value = "";
      if (!file) return;
      followInUrl({ flight: null });
      const text = await file.text();
      goOn();
      playFlight(text, file.name);
    });
    filterChoice.addEventListener("change", goingOn(() => {
      settings.filter = filterChoice.value;
      module.ccall("spongeSetFilter", "number", ["number", "string"], [session, settings.filter]);
      followInUrl({ filter: settings.filter });
    }));
    paceChoice.addEventListener("change", goingOn(() => {
      settings.pace = paceChoice.value;
      module._spongeSetPace(session, 60);
      followInUrl({ pace: settings.pace === "60" ? null : settings.pace });
    }));
    // Another camera or stereo layout starts again at the size of its own nearest the one shown
    // (with size=auto, measured again from there).
    const cameraChanged = goingOn(() => {
      const pixels = settings.width * settings.height;
      settings.camera = cameraChoice.value;
      settings.stereo = stereoChoice.value;
      settings.fov = 180;
      settings.eyeDistance = Number(DEFAULT_EYE_DISTANCE);
      const sizes = sizesFor(settings.camera, settings.stereo);
      const nearest = sizes.reduce((a, b) => (Math.abs(areaOf(b) - pixels) < Math.abs(areaOf(a) - pixels) ? b : a));
      Object.assign(settings, sizeOf(nearest));
      showSizes();
      followInUrl({ camera: settings.camera === "perspective" ? null : settings.camera, fov: null,
                    stereo: settings.stereo === "none" ? null : settings.stereo, "eye-distance": null,
                    size: settings.auto ? null : nearest });
      const wasRunning = running;
      running = false;
      if (newSession() === true && wasRunning) startRunning();
    });
    cameraChoice.addEventListener("change", cameraChanged);
    stereoChoice.addEventListener("change", cameraChanged);
    sizeChoice.addEventListener("change", goingOn(() => {
      settings.auto = sizeChoice.value === "auto";
      followInUrl({ size: settings.auto ? null : sizeChoice.value });
      if (settings.auto) {
        startMeasuring();  // from the size shown
        showSizes();
        return;
      }
      Object.assign(settings, sizeOf(sizeChoice.value));
      const wasRunning = running;
      running = false;
      if (newSession() === true && wasRunning) startRunning();
    }));
    // Leaving fullscreen (the browser's Escape or the button) changes nothing but the size.
    document.addEventListener("fullscreenchange", onFullscreenChange);
    leaveButton.addEventListener("click", (event) => {
      leftByKeyboard = event.detail === 0;
      document.exitFullscreen();
    });
    stage.addEventListener("pointermove", showLeaveButton);
    stage.addEventListener("pointerdown", showLeaveButton);
  }

  // The sizes of the settings' camera in the size control, the settings' own among them.
  function showSizes() {
    const size = `${settings.width}x${settings.height}`;
    const sizes = sizesFor(settings.camera, settings.stereo);
    sizeChoice.replaceChildren(new Option(settings.auto ? `auto (${size})` : "auto", "auto"),
                               ...(sizes.includes(size) ? sizes : [size, ...sizes]).map((s) => new Option(s, s)));
    sizeChoice.value = settings.auto ? "auto" : size;
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${src}`));
      document.head.appendChild(script);
    });
  }

  // The service worker (sw.js) keeps the site for use offline and isolates the page where the
  // server does not: true when the page is loaded again to be isolated by it. It is waited for a
  // few seconds at most, and the page loads itself again once only, so a browser that will not
  // isolate it still gets the single-threaded module.
  async function isolatedByServiceWorker() {
    if (!("serviceWorker" in navigator) || !self.isSecureContext) return false;
    try {
      await navigator.serviceWorker.register("sw.js");
    } catch {
      return false;  // a private window, a browser that does not allow it: the page runs as it is
    }
    if (self.crossOriginIsolated) return false;
    const ready = await Promise.race([navigator.serviceWorker.ready.then(() => true),
                                      new Promise((resolve) => setTimeout(() => resolve(false), 5000))]);
    try {
      if (!ready || sessionStorage.getItem("sponge-isolating") === location.href) return false;
      sessionStorage.setItem("sponge-isolating", location.href);
    } catch {
      return false;  // without storage a reload could come again and again
    }
    location.reload();
    return true;
  }

  async function start() {
    if (await isolatedByServiceWorker()) return;
    try {
      sessionStorage.removeItem("sponge-isolating");
    } catch {
      // no storage: nothing was kept
    }
    // Without isolation there is no SharedArrayBuffer, and a threaded module would never start.
    threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer !== "undefined";
    const variant = threaded ? "threads" : "simd";
    // The team is as many as the processors the browser reports, this thread among them (the
    // module's pool holds eight more).
    threads = threaded ? Math.max(1, Math.min(9, navigator.hardwareConcurrency || 2)) : 1;
    body.dataset.module = variant;
    try {
      await loadScript(`sponge-${variant}.js`);
      module = await self[`create_${variant}`]({ onReportLine: (text) => { if (running) fpsLine.textContent = text; } });
    } catch (error) {
      showError(`cannot start the WebAssembly module: ${error.message}`);
      return;
    }
    // The limits, the trail filters, the free-flight controls and their keys as the module has them.
    LARGEST_SIDE = module._spongeLargestSide();
    LARGEST_AREA = module._spongeLargestArea();
    filters = module.UTF8ToString(module._spongeTrailFilters()).split(" ");
    cameras = module.UTF8ToString(module._spongeCameras()).split(" ");
    stereoLayouts = module.UTF8ToString(module._spongeStereoLayouts()).split(" ");
    module.UTF8ToString(module._spongeFlightControls()).split(" ").forEach((name, bit) => { controlBits[name] = bit; });
    for (const line of module.UTF8ToString(module._spongeFlightKeys()).split("\n")) {
      const [code, control, when] = line.split(" ");
      if (code) (when === "press" ? FLIGHT_PRESSES : FLIGHT_KEYS)[code] = control;
    }
    // A bad parameter, or a flight that cannot be had, is said; the page then waits with the
    // defaults in its controls (the parameter gone from the URL), and any control goes on.
    let problem = "";
    try {
      settings = settingsOf(new URLSearchParams(location.search));
    } catch (error) {
      problem = error.message;
      settings = settingsOf(new URLSearchParams());
      followInUrl({ [error.parameter]: null });
    }
    if (settings.flight) {
      try {
        const response = await fetch(settings.flight);
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        if ((response.headers.get("Content-Type") || "").startsWith("text/html")) throw new Error("it is a web page");
        flight = { text: await response.text(), name: settings.flight };
      } catch (error) {
        problem = `flight: cannot load '${shown(settings.flight)}': ${error.message}`;
        followInUrl({ flight: null });
      }
    }

    filterChoice.replaceChildren(...filters.map((name) => new Option(name, name)));
    filterChoice.value = settings.filter;
    cameraChoice.replaceChildren(...cameras.map((name) => new Option(name, name)));
    cameraChoice.value = settings.camera;
    stereoChoice.replaceChildren(...stereoLayouts.map((name) => new Option(name, name)));
    stereoChoice.value = settings.stereo;
    showSizes();
    paceChoice.value = settings.pace;
    showBookmarks();
    body.dataset.fly = settings.fly ? "on" : "off";
    flyButton.setAttribute("aria-pressed", settings.fly ? "true" : "false");
    wireControls();
    if (problem) {
      showError(problem);
      return;
    }
    const started = newSession();
    if (started !== true) {
      if (typeof started === "string") showError(`flight: ${started}`);
      return;
    }
    fpsLine.textContent = "";
    let seen = false;
    try {
      seen = localStorage.getItem("sponge-overlay-seen") === "1";
    } catch {
      // storage refused: the hint is shown
    }
    hint.hidden = seen;
    if (settings.play) startRunning();
    else setState("stopped", "stopped");
  }

  start();
})();
