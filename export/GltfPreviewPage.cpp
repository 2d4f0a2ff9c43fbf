#include "export/GltfPreviewPage.h"

#include "host/rhino/RhinoBase64.h"
#include "host/rhino/RhinoFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

namespace
{
// Base64 leaves no quotes, line breaks or closing script tags of the source in the URL, so it can
// stand inside a JSON string within the HTML.
std::string ModuleUrl(const std::string& source)
{
  return "data:text/javascript;base64," +
         RhinoBase64Encode(std::vector<unsigned char>(source.begin(), source.end()));
}

// A module specifier in a module's text: where its quoted text starts and ends.
struct CSpecifier
{
  std::size_t m_begin;
  std::size_t m_end;
};

bool IsIdentifierChar(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The quoted specifier that ends the text [begin, end) of `source` after the keyword `from`
// (when `bFrom`) or right at `begin`; none (m_end 0) when the text does not end so.
CSpecifier EndingSpecifier(const std::string& source, std::size_t begin, std::size_t end, bool bFrom)
{
  while (end > begin && IsBlank(source[end - 1]))
    end--;
  if (end < begin + 2 || (source[end - 1] != '\'' && source[end - 1] != '"')) return {0, 0};
  const std::size_t open = source.rfind(source[end - 1], end - 2);
  if (open == std::string::npos || open < begin) return {0, 0};
  if (source.find_first_of("\n\\", open + 1) < end - 1) return {0, 0};
  std::size_t before = open;
  while (before > begin && IsBlank(source[before - 1]))
    before--;
  if (!bFrom) return before == begin ? CSpecifier{open + 1, end - 1} : CSpecifier{0, 0};
  const bool bAfterFrom = before >= begin + 4 && source.compare(before - 4, 4, "from") == 0 &&
                          (before - 4 == begin || !IsIdentifierChar(source[before - 5]));
  return bAfterFrom ? CSpecifier{open + 1, end - 1} : CSpecifier{0, 0};
}

// The specifiers of the static imports and re-exports in the module text `source`, in order:
// each statement that starts a line with `import` or `export` and ends, at its first
// semicolon, in `from '...'` (or is `import '...';`). Not a parse: it relies on the
// statements being written one to a line start and ended by semicolons, as three.js's
// files are; dynamic imports are not followed (the page's modules have none).
std::vector<CSpecifier> ImportSpecifiers(const std::string& source)
{
  std::vector<CSpecifier> specifiers;
  for (std::size_t line = 0; line < source.size();)
  {
    std::size_t at = line;
    while (at < source.size() && (source[at] == ' ' || source[at] == '\t'))
      at++;
    for (const std::string keyword : {"import", "export"})
    {
      const std::size_t next = at + keyword.size();
      if (source.compare(at, keyword.size(), keyword) != 0 || next >= source.size() ||
          IsIdentifierChar(source[next]))
        continue;
      const std::size_t semicolon = source.find(';', next);
      if (semicolon == std::string::npos) continue;
      CSpecifier specifier = EndingSpecifier(source, next, semicolon, true);
      if (specifier.m_end == 0 && keyword == "import")
        specifier = EndingSpecifier(source, next, semicolon, false);
      if (specifier.m_end != 0) specifiers.push_back(specifier);
    }
    const std::size_t line_end = source.find('\n', line);
    if (line_end == std::string::npos) break;
    line = line_end + 1;
  }
  return specifiers;
}

// The file in three's package that `specifier`, imported by the module `importer` (a file
// of the package; empty for the page itself), names: by the package's own names (`three`,
// `three/addons/...`) or by a path relative to the importer, within the package. Empty when
// it names none of those, leaves the package or holds a character outside [A-Za-z0-9._/-]
// (the names go into the page as they are).
std::string PackageFile(const std::string& importer, const std::string& specifier)
{
  const std::string addons = "three/addons/";
  std::string file;
  if (specifier == "three")
    file = "build/three.module.js";
  else if (specifier.rfind(addons, 0) == 0)
    file = "examples/jsm/" + specifier.substr(addons.size());
  else if (specifier.rfind("./", 0) == 0 || specifier.rfind("../", 0) == 0)
    file = (std::filesystem::path(importer).parent_path() / specifier).generic_string();
  const bool bSafe = std::all_of(file.begin(), file.end(),
                                 [](char c)
                                 {
                                   return std::isalnum(static_cast<unsigned char>(c)) ||
                                          std::string_view("._/-").find(c) != std::string_view::npos;
                                 });
  if (file.empty() || !bSafe) return "";
  file = std::filesystem::path(file).lexically_normal().generic_string();
  if (file.rfind("../", 0) == 0 || file == ".." || file.front() == '/' || file.back() == '/') return "";
  return file;
}

// The bare name a package file is imported by in the page: the same for every importer, so
// that each module is one instance.
std::string PageName(const std::string& file)
{
  return "three/" + file;
}

// The specifier for a message: printable ASCII, at most 80 characters.
std::string Printable(const std::string& text)
{
  std::string out;
  for (char c : text.substr(0, 80))
    out += c >= ' ' && c <= '~' ? c : '?';
  return out;
}

// Rewrites each import of `source` (the text of `importer`) to the page's name of the file
// it imports, and queues the files not met yet, in the order imported. False with the
// reason when an import names no file of the package.
bool RewriteImports(const std::string& importer, std::string& source, std::vector<std::string>& queue,
                    std::set<std::string>& met, std::string& reason)
{
  const std::vector<CSpecifier> specifiers = ImportSpecifiers(source);
  std::vector<std::string> files;
  for (const CSpecifier& specifier : specifiers)
  {
    const std::string text = source.substr(specifier.m_begin, specifier.m_end - specifier.m_begin);
    files.push_back(PackageFile(importer, text));
    if (files.back().empty())
    {
      reason = (importer.empty() ? std::string("the page") : importer) + " imports '" + Printable(text) +
               "', which is not a file of three.js's package";
      return false;
    }
    if (met.insert(files.back()).second) queue.push_back(files.back());
  }
  for (std::size_t i = specifiers.size(); i-- > 0;) // from the end, so that the places stay put
    source.replace(specifiers[i].m_begin, specifiers[i].m_end - specifiers[i].m_begin, PageName(files[i]));
  return true;
}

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
// texel colour used as it is stored, without gamma, on the display's grey; a normal texture
// read per pixel in the primitive's tangent frame (T made square to N, B = w N x T) as the
// display reads it.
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
  attribute vec4 hostTangent;
  varying vec2 vUv;
  varying float vLight;
  varying vec3 vNormal;
  varying vec4 vTangent;
  varying vec3 vPoint;
  void main() {
    vec4 p = modelViewMatrix * vec4(position, 1.0);
    vec3 n = normalize(normalMatrix * normal);
    vLight = abs(dot(n, normalize(-p.xyz)));
    vNormal = n;
    vTangent = vec4(normalMatrix * hostTangent.xyz, hostTangent.w);
    vPoint = p.xyz;
    vUv = uv;
    gl_Position = projectionMatrix * p;
  }`;
const fragmentShader = `
  uniform sampler2D map;
  uniform bool textured;
  uniform sampler2D normalMap;
  uniform bool mapped;
  uniform vec4 factor;
  varying vec2 vUv;
  varying float vLight;
  varying vec3 vNormal;
  varying vec4 vTangent;
  varying vec3 vPoint;
  void main() {
    vec4 c = factor;
    if (textured) c *= texture2D(map, vUv);
    float light = vLight;
    if (mapped) {
      vec3 N = normalize(vNormal);
      vec3 T = normalize(vTangent.xyz - N * dot(N, vTangent.xyz));
      vec3 B = cross(N, T) * (vTangent.w < 0.0 ? -1.0 : 1.0);
      vec3 m = texture2D(normalMap, vUv).xyz * 2.0 - 1.0;
      light = abs(dot(normalize(T * m.x + B * m.y + N * m.z), normalize(-vPoint)));
    }
    float lit = 0.2 + 0.8 * clamp(light, 0.0, 1.0);
    gl_FragColor = vec4(c.rgb * lit, c.a);
  }`;

function hostMaterial(m, geometry) {
  const map = m.map;
  if (map) {
    map.colorSpace = THREE.NoColorSpace;
    map.needsUpdate = true;
  }
  const tangents = geometry.getAttribute('tangent');
  const normalMap = tangents ? m.normalMap : null;
  if (normalMap) geometry.setAttribute('hostTangent', tangents);
  // The colour factor is linear, as glTF writes it; the page works in sRGB-encoded values
  // as the display does. The alpha is linear in both.
  const color = m.color.getRGB({}, THREE.SRGBColorSpace);
  return new THREE.ShaderMaterial({
    uniforms: { map: { value: map }, textured: { value: !!map },
                normalMap: { value: normalMap }, mapped: { value: !!normalMap },
                factor: { value: new THREE.Vector4(color.r, color.g, color.b, m.opacity) } },
    vertexShader, fragmentShader, side: THREE.DoubleSide,
    transparent: m.transparent, depthWrite: !m.transparent });
}

const bytes = Uint8Array.from(atob(model), c => c.charCodeAt(0));
new GLTFLoader().parse(bytes.buffer, '', gltf => {
  gltf.scene.traverse(o => {
    if (o.isMesh) {
      o.material = hostMaterial(o.material, o.geometry);
    }
  });
  scene.add(gltf.scene);
  fit();
  renderer.setAnimationLoop(() => { controls.update(); renderer.render(scene, camera); });
  if (!failures.length) document.title = 'ready';
}, error => fail(String(error)));
window.addEventListener('resize', fit);
fit();
)";
// Runs before the modules load: any error of the page (a module that does not resolve, an
// exception, a rejected promise, an error three.js logs) becomes the page's title and a
// line of text over it, and the title never turns "ready" after one.
const char* const kFailureScript = R"(
const failures = [];
function fail(text) {
  if (!failures.length) {
    document.title = 'failed: ' + text;
    const line = document.createElement('p');
    line.textContent = 'The preview cannot be shown: ' + text;
    line.style.cssText = 'position: absolute; margin: 1em; font: 14px sans-serif';
    if (document.body) document.body.prepend(line);
    else addEventListener('DOMContentLoaded', () => document.body.prepend(line));
  }
  failures.push(text);
}
addEventListener('error', e => fail(e.message));
addEventListener('unhandledrejection', e => fail(String(e.reason)));
const logError = console.error;
console.error = (...args) => { fail(args.join(' ')); logError.apply(console, args); };
)";
} // namespace

std::string PreviewThreeFolder()
{
  // The variable is read on each call, and one that is set but empty counts as not set.
  const char* folder = std::getenv("VELMORA_THREE_DIR");
  if (folder && *folder) return folder;
  return VELMORA_NODE_MODULES_DIR "/three";
}

bool ReadPreviewModules(const std::string& page_path, CPreviewModules& modules, std::string& error)
{
  const std::string folder = PreviewThreeFolder();
  modules = {};
  modules.m_script = kPageScript;
  std::vector<std::string> queue;
  std::set<std::string> met;
  std::string reason, imports;
  bool bRead = RewriteImports("", modules.m_script, queue, met, reason);
  for (std::size_t next = 0; bRead && next < queue.size(); next++)
  {
    const std::string name = queue[next]; // a copy: the queue grows below
    const std::string file = folder + "/" + name;
    std::ifstream in(file, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || source.empty())
    {
      error = "cannot write the preview page " + page_path + ": three.js is missing (" + file +
              "); install it with: npm ci (in " VELMORA_SOURCE_DIR
              "), or set VELMORA_THREE_DIR to the folder of the npm package three";
      return false;
    }
    bRead = RewriteImports(name, source, queue, met, reason);
    imports += std::string(imports.empty() ? "" : ",\n") + "  \"" + PageName(name) + "\": \"" +
               ModuleUrl(source) + "\"";
  }
  if (!bRead)
  {
    error = "cannot write the preview page " + page_path + ": " + reason + " (in " + folder + ")";
    return false;
  }
  modules.m_import_map = "{ \"imports\": {\n" + imports + "\n} }";
  return true;
}

bool WriteGltfPreviewPage(const std::string& path, const CPreviewModules& modules,
                          const std::vector<unsigned char>& glb, const CPreviewCamera& camera,
                          std::string& error)
{
  const std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>loading</title>\n"
      "<style>html, body { margin: 0; height: 100%; overflow: hidden; background: rgb(161, 161, 166); }"
      " canvas { display: block; }</style>\n<script>" +
      std::string(kFailureScript) + "</script>\n<script type=\"importmap\">\n" + modules.m_import_map +
      "\n</script>\n</head><body>\n<script type=\"module\">\nconst model = \"" + RhinoBase64Encode(glb) +
      "\";\nconst view = { location: [" +
      Vector(camera.m_location.x, camera.m_location.y, camera.m_location.z) + "], target: [" +
      Vector(camera.m_target.x, camera.m_target.y, camera.m_target.z) + "], up: [" +
      Vector(camera.m_up.x, camera.m_up.y, camera.m_up.z) + "], lens: " + Number(camera.m_lens_angle) +
      " };\n" + modules.m_script + "</script>\n</body></html>\n";
  return RhinoWriteFile(path, page.data(), page.size(), error);
}
