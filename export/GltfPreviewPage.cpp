/*
 * Assembles a single HTML page as a string and writes it in one go. Each three.js module is read
 * from the package folder, turned into a data: URL and entered in the page's import map; the model
 * goes in as base64 and the camera as a small JavaScript object. The fixed page script then
 * decodes the model, swaps in its own shader materials and starts drawing. It relies on the
 * constants `model` and `view` being defined just before it in the same module script.
 */
#include "export/GltfPreviewPage.h"

#include "host/rhino/RhinoFileWriter.h"
#include "host/rhino/RhinoBase64.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Base64 leaves no quotes, line breaks or closing script tags of the source in the URL, so it can
// stand inside a JSON string within the HTML.
std::string ModuleUrl(const std::string& source)
{
  return "data:text/javascript;base64," +
         RhinoBase64Encode(std::vector<unsigned char>(source.begin(), source.end()));
}

// The modules of the page: the name it imports each by, and its file in the package.
struct CPageModule
{
  // The specifier used in import statements; it must match them exactly, or the browser cannot
  // resolve the import.
  const char* m_name;
  const char* m_file;
};
// BufferGeometryUtils is listed although the page script does not import it, because GLTFLoader
// does.
const CPageModule page_modules[] = {
    {"three", "build/three.module.js"},
    {"three/addons/loaders/GLTFLoader.js", "examples/jsm/loaders/GLTFLoader.js"},
    {"three/addons/controls/OrbitControls.js", "examples/jsm/controls/OrbitControls.js"},
    {"three/addons/utils/BufferGeometryUtils.js", "examples/jsm/utils/BufferGeometryUtils.js"},
};

// A data: module cannot import by a relative path, so the loader's one relative import is
// named as the page's import map names it.
const char* const kRelativeImport = "'../utils/BufferGeometryUtils.js'";
// Both strings include the quote marks, so only a complete import specifier is matched and the
// result is still a quoted string.
const char* const kMappedImport = "'three/addons/utils/BufferGeometryUtils.js'";

std::string Number(double value)
{
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

// Gives the bare list; the caller puts the brackets of the JavaScript array around it.
std::string Vector(double x, double y, double z)
{
  return Number(x) + ", " + Number(y) + ", " + Number(z);
}

// The host display's shading: a head light, Lambert on both sides, a fifth of ambient; the
// texel colour used as it is stored, without gamma, on the display's grey.
const char* const kPageScript = R"(
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
renderer.setPixelRatio(1);
renderer.setSize(window.innerWidth, window.innerHeight);
renderer.setClearColor(new THREE.Color().setRGB(0.63, 0.63, 0.65, THREE.LinearSRGBColorSpace));
document.body.appendChild(renderer.domElement);

const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(40, 1, 0.001, 1e6);
camera.position.set(...view.location);
camera.up.set(...view.up);
const controls = new OrbitControls(camera, renderer.domElement);
controls.target.set(...view.target);

function fit() {
  const w = window.innerWidth, h = window.innerHeight, half = view.lens / 2 * Math.PI / 180;
  camera.aspect = w / h;
  // The lens angle spans the smaller side.
  camera.fov = (w >= h ? half : Math.atan(Math.tan(half) * h / w)) * 360 / Math.PI;
  camera.updateProjectionMatrix();
  renderer.setSize(w, h);
}

const vertexShader = `
  varying vec2 vUv;
  varying float vLight;
  void main() {
    vec4 p = modelViewMatrix * vec4(position, 1.0);
    vec3 n = normalize(normalMatrix * normal);
    vLight = abs(dot(n, normalize(-p.xyz)));
    vUv = uv;
    gl_Position = projectionMatrix * p;
  }`;
const fragmentShader = `
  uniform sampler2D map;
  uniform bool textured;
  uniform vec4 factor;
  varying vec2 vUv;
  varying float vLight;
  void main() {
    vec4 c = factor;
    if (textured) c *= texture2D(map, vUv);
    float lit = 0.2 + 0.8 * clamp(vLight, 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * lit, c.a);
  }`;

function hostMaterial(m) {
  const map = m.map;
  if (map) {
    map.colorSpace = THREE.NoColorSpace;
    map.needsUpdate = true;
  }
  return new THREE.ShaderMaterial({
    uniforms: { map: { value: map }, textured: { value: !!map },
                factor: { value: new THREE.Vector4(m.color.r, m.color.g, m.color.b, m.opacity) } },
    vertexShader, fragmentShader, side: THREE.DoubleSide,
    transparent: m.transparent, depthWrite: !m.transparent });
}

const bytes = Uint8Array.from(atob(model), c => c.charCodeAt(0));
new GLTFLoader().parse(bytes.buffer, '', gltf => {
  gltf.scene.traverse(o => {
    if (o.isMesh) {
      o.material = hostMaterial(o.material);
    }
  });
  scene.add(gltf.scene);
  fit();
  renderer.setAnimationLoop(() => { controls.update(); renderer.render(scene, camera); });
  document.title = 'ready';
}, error => { document.title = 'failed: ' + error; });
window.addEventListener('resize', fit);
fit();
)";
} // namespace

std::string PreviewThreeFolder()
{
  // The variable is read on each call, and one that is set but empty counts as not set.
  const char* folder = std::getenv("VELMORA_THREE_DIR");
  if (folder && *folder) return folder;
  return VELMORA_NODE_MODULES_DIR "/three";
}

bool WriteGltfPreviewPage(const std::string& path, const std::vector<unsigned char>& glb,
                          const CPreviewCamera& camera, std::string& error)
{
  const std::string folder = PreviewThreeFolder();
  std::string imports;
  // The modules are read before anything is written, so an absent one ends the call without
  // touching an existing page.
  for (const CPageModule& module : page_modules)
  {
    const std::string file = folder + "/" + module.m_file;
    std::ifstream in(file, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open leaves the stream in a failed state; one that opened but holds
    // nothing is caught by the second test.
    if (!in || source.empty())
    {
      error = "cannot write the preview page " + path + ": three.js is missing (" + file +
              "); install it with: npm ci (in " VELMORA_SOURCE_DIR ")";
      return false;
    }
    // Replaces the first occurrence only; modules without this import pass through unchanged.
    if (const std::size_t at = source.find(kRelativeImport); at != std::string::npos)
      source.replace(at, std::string(kRelativeImport).size(), kMappedImport);
    // The comma goes before every entry but the first, since JSON allows none after the last.
    imports += std::string(imports.empty() ? "" : ",\n") + "  \"" + module.m_name + "\": \"" +
               ModuleUrl(source) + "\"";
  }
  // The import map has to stand before the module script that uses it. The CSS grey is the
  // script's clear colour in bytes: 0.63 * 255 rounds to 161 and 0.65 * 255 to 166. The lens angle
  // is passed in degrees and spans the smaller side: 40 stays a vertical angle of 40 in an 800 x
  // 600 window, but becomes about 51.8 in a 600 x 800 one. The title goes from "loading" to
  // "ready" or "failed: ...", which shows how the load ended.
  const std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>loading</title>\n"
      "<style>html, body { margin: 0; height: 100%; overflow: hidden; background: rgb(161, 161, 166); }"
      " canvas { display: block; }</style>\n"
      "<script type=\"importmap\">\n{ \"imports\": {\n" +
      imports + "\n} }\n</script>\n</head><body>\n<script type=\"module\">\nconst model = \"" +
      RhinoBase64Encode(glb) + "\";\nconst view = { location: [" +
      Vector(camera.m_location.x, camera.m_location.y, camera.m_location.z) + "], target: [" +
      Vector(camera.m_target.x, camera.m_target.y, camera.m_target.z) + "], up: [" +
      Vector(camera.m_up.x, camera.m_up.y, camera.m_up.z) + "], lens: " + Number(camera.m_lens_angle) +
      " };\n" + kPageScript + "</script>\n</body></html>\n";
  return RhinoWriteFile(path, page.data(), page.size(), error);
}
