// The `velmora` Python module: documents opened as the program opens them, their commands
// run as the program's verbs run them, and transfers baked from numpy arrays. Images come
// back as numpy arrays (H, W, 3), top row first, as the files hold them: the program's own
// file is decoded, so an array equals the PNG that `velmora` writes for the same arguments.
// Bakes run with the GIL released; Ctrl-C is checked at each progress step.

#include "app/BakeSetRecipe.h"
#include "app/CommandLine.h"
#include "app/DocumentState.h"
#include "app/ExitCode.h"
#include "app/RunRequest.h"
#include "app/TransferRequest.h"
#include "host/rhino/CRhinoDib.h"
#include "host/rhino/CRhinoDoc.h"
#include "host/rhino/CRhinoFloatImage.h"
#include "host/rhino/CRhinoObject.h"
#include "plugin/CommandChecks.h"
#include "python/ArrayMeshes.h"
#include "python/ImageArrays.h"
#include "python/PythonErrors.h"
#include "python/PythonOptions.h"
#include "python/PythonRun.h"
#include "transfer/ImageNameTemplate.h"
#include "transfer/TransferBaker.h"
#include "transfer/TransferMaps.h"
#include "transfer/TransferOptionTexts.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace py = pybind11;

namespace
{

// The folder this module lies in: the plug-in module is beside it.
std::filesystem::path ModuleFolder()
{
  // The address of a function in this module makes dladdr report the shared library that holds it,
  // not the Python interpreter that loaded it. If the lookup fails, the working folder stands in.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname)
    return std::filesystem::path(info.dli_fname).parent_path();
  return std::filesystem::current_path();
}

// Runs before a document is opened and before an array bake, so it may be called many times in one
// process. The outcome is carried out of the block in bLoaded and error because raising a Python
// exception needs the GIL, which is back only once the block has closed.
void LoadPlugIn()
{
  const char* env = std::getenv("VELMORA_PLUGIN");
  // A VELMORA_PLUGIN that is set but empty counts as unset, so the path then falls back to
  // Velmora.rhp in the module's folder.
  const std::string path = env && *env ? env : (ModuleFolder() / "Velmora.rhp").string();
  std::string error;
  bool bLoaded = false;
  {
    py::gil_scoped_release release;
    bLoaded = PythonLoadPlugIn(path, error);
  }
  if (!bLoaded) RaisePythonError(EPythonError::file, error);
}

// The keyword options as the program's texts.
std::vector<CPythonOptionValue> OptionValues(const py::kwargs& kwargs)
{
  std::vector<CPythonOptionValue> values;
  for (const auto& [key, value] : kwargs)
  {
    CPythonOptionValue option{py::str(key), {}, false};
    // The bool test must come before the int test: Python's bool is a subclass of int, so True
    // would otherwise pass as a number and become the text "True". Here True becomes "1" and False
    // an empty text, both marked as flags. None and containers match no branch and are refused.
    if (py::isinstance<py::bool_>(value))
    {
      option.m_bFlag = true;
      option.m_text = value.cast<bool>() ? "1" : "";
    }
    else if (py::isinstance<py::int_>(value) || py::isinstance<py::str>(value))
      option.m_text = py::str(value);
    else if (py::isinstance<py::float_>(value))
      option.m_text = py::str(py::repr(value));
    else
      RaisePythonError(EPythonError::argument,
                       "bad " + option.m_name + ": expected a number, a text or True/False");
    values.push_back(std::move(option));
  }
  return values;
}

// Turns keywords into parsed options in two steps: OptionValues makes texts of them, then
// ReadPythonOptions sorts them by the given use, image or transfer. A refusal from either step
// reaches the caller as an argument error.
CPythonOptions ReadOptions(const py::kwargs& kwargs, EPythonOptionUse use)
{
  CPythonOptions options;
  std::string error;
  if (!ReadPythonOptions(OptionValues(kwargs), use, options, error))
    RaisePythonError(EPythonError::argument, error);
  return options;
}

// (w, h) with sides from 1 to 65536, as the program's --size.
std::pair<int, int> ReadSize(const py::object& size)
{
  std::pair<int, int> wh;
  try
  {
    // The cast takes any sequence of exactly two integers, so [512, 256] passes as well as (512,
    // 256). A float side such as 512.5 or a third element fails the cast and gets the message
    // below.
    wh = size.cast<std::pair<int, int>>();
  }
  catch (const py::cast_error&)
  {
    RaisePythonError(EPythonError::argument,
                     "bad size: expected (width, height), whole numbers of pixels from 1 to 65536");
  }
  // Both ends are allowed: 1 and 65536 pass, 0 and 65537 are refused with the offending pair in
  // the message.
  if (wh.first < 1 || wh.second < 1 || wh.first > 65536 || wh.second > 65536)
    RaisePythonError(EPythonError::argument, "bad size (" + std::to_string(wh.first) + ", " +
                                                 std::to_string(wh.second) +
                                                 "): expected whole numbers of pixels from 1 to 65536");
  return wh;
}

// A private folder for the images of calls that were given no file, removed with it.
class CScratchFolder
{
public:
  // mkdtemp replaces the six X characters in the string's own buffer with a unique suffix and
  // creates the folder for this user alone, so the path is read from pattern after the call. If it
  // fails, the constructor throws and the destructor does not run, which is right as there is
  // nothing to remove.
  CScratchFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-python-XXXXXX").string();
    if (!mkdtemp(pattern.data())) RaisePythonError(EPythonError::file, "cannot make a temporary folder");
    m_path = pattern;
  }
  ~CScratchFolder()
  {
    // The error_code form keeps remove_all from throwing on a file system error, since an
    // exception leaving a destructor would end the process. A folder that cannot be removed is
    // left behind silently.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  // Copies are forbidden because each copy would delete the same folder, taking the files from the
  // one still in use.
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;
  // An empty name gives the folder itself with a trailing separator, which BakeSet uses as its
  // output folder.
  std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
  std::filesystem::path m_path;
};

// A mesh of transfer_arrays, its arrays borrowed from the arguments (kept alive by them).
struct CArgumentMesh
{
  std::vector<py::array> m_keep; // the arrays read, converted where they had to be
  // Holds bare pointers into the arrays of m_keep, so it is valid only while this struct lives.
  // Moving the struct is fine: the array handles move, but the numpy buffers they refer to stay
  // where they are.
  CMeshArrays m_arrays;
};

// `value` as a C-contiguous array of T with `columns` columns: the array itself when it is
// one, else converted once. ArgumentError naming `argument` for anything else.
template <class T>
py::array_t<T, py::array::c_style> Rows(const py::handle& value, int columns, const std::string& argument)
{
  // ensure returns an empty handle instead of throwing when no array can be made. The forcecast
  // flag admits other element types by conversion, so float64 positions are rounded to float32 in
  // a new array, while a float32 array already in C order is used without a copy.
  auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(value);
  if (!array)
  {
    PyErr_Clear();
    RaisePythonError(EPythonError::argument, argument + ": expected an array of numbers");
  }
  // The dimension count is tested first because asking a one-dimensional array for shape(1) throws
  // an index error of its own. An array of shape (12,) is thus refused with this message, as is
  // (4, 2) where three columns are wanted.
  if (array.ndim() != 2 || array.shape(1) != columns)
    RaisePythonError(EPythonError::argument,
                     argument + ": expected shape (N, " + std::to_string(columns) + ")");
  return array;
}

// Reads one mesh in either of two layouts. The low mesh must bring texture coordinates, so its
// normals stand at index 3; a high mesh has none, and its normals stand at index 2. Counts are
// taken from the rows, and the arrays behind the pointers are stored beside them in the result.
CArgumentMesh ReadMeshTuple(const py::handle& value, bool bLow, const std::string& argument)
{
  py::tuple tuple;
  try
  {
    tuple = py::reinterpret_borrow<py::object>(value).cast<py::tuple>();
  }
  catch (const py::cast_error&)
  {
    RaisePythonError(EPythonError::argument, argument + ": expected a tuple of arrays");
  }
  // A low tuple has 3 or 4 entries and a high one 2 or 3, the last being the optional normals in
  // both cases. Once this check has passed, the required indices below exist.
  const std::size_t min = bLow ? 3 : 2, max = bLow ? 4 : 3;
  if (tuple.size() < min || tuple.size() > max)
    RaisePythonError(EPythonError::argument,
                     argument + (bLow ? ": expected (positions, indices, uvs[, normals])"
                                      : ": expected (positions, indices[, normals])"));
  CArgumentMesh mesh;
  auto positions = Rows<float>(tuple[0], 3, argument + " positions");
  auto indices = Rows<std::uint32_t>(tuple[1], 3, argument + " indices");
  mesh.m_arrays.m_positions = positions.data();
  mesh.m_arrays.m_vertex_count = static_cast<std::size_t>(positions.shape(0));
  mesh.m_arrays.m_indices = indices.data();
  mesh.m_arrays.m_face_count = static_cast<std::size_t>(indices.shape(0));
  // Keeps the arrays alive beyond this function. Where Rows had to convert, the local handle is
  // the only owner of the new buffer, and without this line the pointers set above would dangle on
  // return.
  mesh.m_keep = {positions, indices};
  const std::size_t normals_at = bLow ? 3 : 2;
  if (bLow)
  {
    auto uvs = Rows<float>(tuple[2], 2, argument + " uvs");
    // Texture coordinates are found by vertex index, so 100 positions need exactly 100 uv rows;
    // with fewer, reading by vertex would run past the array.
    if (static_cast<std::size_t>(uvs.shape(0)) != mesh.m_arrays.m_vertex_count)
      RaisePythonError(EPythonError::argument, argument + " uvs: expected one row per position");
    mesh.m_arrays.m_uvs = uvs.data();
    mesh.m_keep.push_back(uvs);
  }
  // None in the place of the normals counts as not given, so (positions, indices, None) is the
  // same as (positions, indices) for a high mesh. m_normals is then left as the struct initialised
  // it.
  if (tuple.size() > normals_at && !tuple[normals_at].is_none())
  {
    auto normals = Rows<float>(tuple[normals_at], 3, argument + " normals");
    if (static_cast<std::size_t>(normals.shape(0)) != mesh.m_arrays.m_vertex_count)
      RaisePythonError(EPythonError::argument, argument + " normals: expected one row per position");
    mesh.m_arrays.m_normals = normals.data();
    mesh.m_keep.push_back(normals);
  }
  return mesh;
}

// The transfer's command options read as TransferTextures reads them (the same names,
// checks and messages), for bakes without a command and to refuse a bad value as a bad
// argument before a command runs. The cage names an object: only a command takes it. An option
// given for none of `maps` is refused too.
CTransferOptions TransferOptionsOf(const CPythonOptions& options, std::span<const ETransferMap> maps,
                                   bool bCage)
{
  CTransferOptions out;
  // Needs at least one map, as front() of an empty span is undefined; both callers refuse an empty
  // list before they come here.
  out.m_map = maps.front();
  CTransferOptionTexts texts;
  for (const auto& [name, text] : options.m_transfer)
  {
    // The table row holds a pointer to a member, which selects the field of texts that receives
    // this option. A name without a row gets through only as Cage with bCage set, and its text is
    // then not looked at here: the command receives it later with the other options.
    if (const CTransferOptionTextRow* row = FindTransferOptionText(name))
      texts.*(row->m_text) = text;
    else if (name != "Cage" || !bCage)
      RaisePythonError(EPythonError::argument,
                       "transfer_arrays takes no cage: it names an object of a document");
  }
  // The second check runs only if the first has succeeded, so reason holds the message of the one
  // that failed. The first reads the values, the second asks whether the given options apply to
  // the requested maps.
  if (std::string reason;
      !ReadTransferOptionTexts(texts, out, reason) || !CheckTransferOptionsApply(texts, maps, false, reason))
    RaisePythonError(EPythonError::argument, reason);
  // The mask of given image options is needed by the call but not by this function's callers;
  // Transfer reads the flags once more to obtain its own.
  unsigned given = 0;
  if (std::string error; !ReadImageOptionFlags(options.m_image, out.m_image, given, error))
    RaisePythonError(EPythonError::argument, error);
  return out;
}

// Looks a map up by name and refuses an unknown one with the list of valid names. The dereference
// at the end relies on RaisePythonError not returning. Callers also use it purely as a check,
// ignoring the row.
const CTransferMapRow& MapRow(const std::string& name)
{
  const CTransferMapRow* row = FindTransferMap(name);
  if (!row)
    RaisePythonError(EPythonError::argument, "bad map " + name + ": expected one of " + TransferMapNames());
  return *row;
}

// A document, as `velmora` opens it; its commands change it as the program's do.
class CPythonDocument
{
public:
  // Either finishes with a document in m_doc or throws, so the other methods use m_doc without a
  // null check. The plug-in is loaded first, before the file is read.
  explicit CPythonDocument(const std::string& path)
  {
    LoadPlugIn();
    std::string error;
    {
      py::gil_scoped_release release;
      m_doc = PythonReadDocument(path, error);
    }
    if (!m_doc) RaisePythonError(EPythonError::file, error);
  }

  std::string Path() const { return m_doc->Path(); }

  // Builds a fresh list on each access from the document's present state, so a list taken before a
  // bake does not follow the changes the bake makes.
  py::list Objects() const
  {
    py::list objects;
    for (int i = 0; i < m_doc->ObjectCount(); i++)
    {
      const CRhinoObject& object = *m_doc->Object(i);
      ON_SimpleArray<const ON_Mesh*> meshes;
      object.GetMeshes(ON::default_mesh, meshes);
      int faces = 0;
      // The bounds start inside out, so the first coordinate replaces both corners: after (0.25,
      // 0.5) alone, low and high are both (0.25, 0.5). They mean something only once bUvs is set,
      // which is why the row gives None for an object without coordinates.
      ON_2fPoint low(1e30f, 1e30f), high(-1e30f, -1e30f);
      bool bUvs = false;
      for (const ON_Mesh* mesh : meshes)
      {
        faces += mesh->FaceCount();
        for (const ON_2fPoint& t : mesh->m_T)
        {
          bUvs = true;
          low = ON_2fPoint(std::min(low.x, t.x), std::min(low.y, t.y));
          high = ON_2fPoint(std::max(high.x, t.x), std::max(high.y, t.y));
        }
      }
      // A negative material index stands for the default material, reported as None so that it
      // cannot be mistaken for a material with an empty name.
      const CRhinoMaterial& material = object.ObjectMaterial();
      py::dict row;
      row["name"] = object.Attributes().m_name.ToUtf8();
      row["id"] = ON_UuidToString(object.Attributes().m_uuid);
      row["kind"] = object.ObjectType() == ON::mesh_object ? "mesh" : "surface";
      row["meshes"] = meshes.Count();
      row["faces"] = faces;
      row["material"] =
          material.MaterialIndex() < 0 ? py::object(py::none()) : py::str(material.m_material_name.ToUtf8());
      row["uv_bounds"] =
          bUvs ? py::object(py::make_tuple(py::make_tuple(low.x, low.y), py::make_tuple(high.x, high.y)))
               : py::object(py::none());
      objects.append(row);
    }
    return objects;
  }

  // BakeTextures or GenerateNormalMap on `object`.
  py::array ObjectImage(const std::string& command, const std::string& object, const py::object& size,
                        const std::optional<std::string>& image, int threads, const py::kwargs& kwargs)
  {
    // Size, option names and image flags are all read before Run, so a bad argument raises while
    // the document is still untouched.
    CPythonCommandRun run;
    run.m_command = command;
    run.m_select = {object};
    run.m_threads = threads;
    const auto [width, height] = ReadSize(size);
    run.m_answers.m_width = width;
    run.m_answers.m_height = height;
    const CPythonOptions options = ReadOptions(kwargs, python_option_image);
    std::string error;
    if (!ReadImageOptionFlags(options.m_image, run.m_answers.m_image_options,
                              run.m_answers.m_given_image_options, error))
      RaisePythonError(EPythonError::argument, error);
    // Must live until the image has been read back, as its destructor deletes the file. It is made
    // even when the caller names an image, and then simply stays empty.
    CScratchFolder scratch;
    const std::string path = image ? *image : scratch.File("image.png");
    run.m_answers.m_image_path = path;
    run.m_outputs.push_back({path});
    // Raises if the command failed or was interrupted, so the file is read back only after a
    // successful run.
    Run(run);
    return ReadImageFileArray(path);
  }

  py::dict Transfer(const std::string& to, const std::vector<std::string>& sources,
                    const std::vector<std::string>& maps, const py::object& size,
                    const std::optional<std::string>& image, const py::dict& images, int threads,
                    const py::kwargs& kwargs)
  {
    // Has to stay ahead of TransferOptionsOf, which takes the first map without checking that
    // there is one.
    if (maps.empty())
      RaisePythonError(EPythonError::argument, "bad maps: expected one or more of " + TransferMapNames());
    if (image && !images.empty())
      RaisePythonError(EPythonError::argument,
                       "give image (a name template) or images (a file per map), not both");
    std::vector<ETransferMap> kinds;
    for (const std::string& map : maps)
      kinds.push_back(MapRow(map).m_map);
    // The uv-layout is the target's alone: it needs no source.
    if (sources.empty() && !std::all_of(kinds.begin(), kinds.end(),
                                        [](ETransferMap map) { return map == ETransferMap::uv_layout; }))
      RaisePythonError(EPythonError::argument, "bad sources: expected one or more objects");
    std::string picked;
    for (const std::string& source : sources)
    {
      if (source.find(',') != std::string::npos)
        RaisePythonError(EPythonError::argument,
                         "bad source " + source + ": an object name with a comma cannot be picked");
      picked += (picked.empty() ? "" : ",") + source;
    }
    const auto [width, height] = ReadSize(size);
    const CPythonOptions options = ReadOptions(kwargs, python_option_transfer);
    // Called for its refusals alone; the options it returns are dropped, because the command gets
    // the texts and reads them itself.
    TransferOptionsOf(options, kinds, true); // every value checked before any work
    CRhinoImageOptions image_options;
    unsigned given = 0;
    std::string error;
    // The return value can be ignored: TransferOptionsOf has just put the same options through the
    // same function and would have raised. What is wanted here is the mask of given options.
    ReadImageOptionFlags(options.m_image, image_options, given, error);
    for (const auto& [key, value] : images)
      MapRow(py::str(key));
    // Joins the names as the map table spells them, in the caller's order, into the single Map
    // option of a combined run.
    std::string map_list;
    for (const std::string& map : maps)
      map_list += (map_list.empty() ? "" : ",") + std::string(MapRow(map).m_name);
    // Looked up before any run, because the target's name is needed to work out the output files
    // and an unknown name should fail before any baking starts.
    const CRhinoObject* target = m_doc->FindObject(ON_wString(to.c_str()));
    if (!target) RaisePythonError(EPythonError::argument, "no object named " + to + " in " + m_doc->Path());
    CScratchFolder scratch;
    // One run for all the maps (one scene) into a name template: the one given, or the private
    // folder's; a file per map (images) is a run per map.
    std::vector<std::pair<std::string, std::string>> runs; // the Map option and the file or template
    // For maps a and b without images this gives one run, with the option "a,b" and a template.
    // With images it gives two runs, "a" and "b", and a map that has no entry in images gets a
    // file in the private folder.
    if (images.empty())
      runs.emplace_back(map_list, image ? *image : scratch.File("{map}.png"));
    else
      for (const std::string& map : maps)
        runs.emplace_back(map, images.contains(map) ? std::string(py::str(images[py::str(map)]))
                                                    : scratch.File(map + ".png"));
    const std::string size_text = std::to_string(width) + "x" + std::to_string(height);
    py::dict arrays;
    for (const auto& [map_option, path] : runs)
    {
      // Each run starts from the document as the previous one left it. Unlike BakeSet, nothing is
      // restored between runs, so the changes the command makes to the document stay.
      CPythonCommandRun run;
      run.m_command = "TransferTextures";
      run.m_select = {to};
      run.m_threads = threads;
      run.m_answers.m_picks = {sources};
      run.m_answers.m_width = width;
      run.m_answers.m_height = height;
      run.m_answers.m_image_path = path;
      run.m_answers.m_image_options = image_options;
      run.m_answers.m_given_image_options = given;
      // The files the command will make, checked before it runs.
      std::vector<CImageNameFields> fields;
      // A combined run lists every map, a single run just its own. The template is then expanded
      // once per entry, so "{map}.png" for maps a and b announces a.png and b.png as outputs.
      for (const std::string& map : maps)
        if (map_option == map_list || map_option == map)
          fields.push_back({CommandObjectName(*target), map, size_text, std::nullopt});
      std::vector<std::string> files;
      if (!ExpandImageNames(path, fields, files, error)) RaisePythonError(EPythonError::argument, error);
      for (const std::string& file : files)
        run.m_outputs.push_back({file});
      run.m_answers.m_options = {{"Map", map_option}};
      // A map that runs alone takes the options that apply to it.
      for (const auto& option : options.m_transfer)
        if (map_option == map_list || TransferOptionApplies(option.first, MapRow(map_option).m_map))
          run.m_answers.m_options.push_back(option);
      // Binding the loop to a member of the returned temporary keeps the whole result alive until
      // the loop ends. The keys are the map names the command reports for its files, and each file
      // is read at once, while the private folder still exists.
      for (const CRhinoWrittenImage& written : Run(run).m_images)
        arrays[py::str(written.m_map)] = ReadImageFileArray(written.m_path);
    }
    return arrays;
  }

  // The recipe (a dict, or the path of a recipe file) run on this document as `velmora
  // bake-set` runs it: checked whole first, then each item as its verb, every item run
  // whatever fails before it. Returns {output path relative to the output folder: array};
  // a dict without any image writes into a private folder ("{object}_{map}.png" there).
  py::dict BakeSet(const py::object& recipe, const std::optional<std::string>& out_dir, bool allow_outside,
                   int threads)
  {
    CBakeSetPaths paths;
    paths.m_bAllowOutside = allow_outside;
    if (out_dir) paths.m_out_dir = *out_dir;
    CBakeSetRecipe set;
    std::string reason;
    // Declared out here, not in the branch that fills it, because the items write into the folder
    // and their images are read from it in the loop further down.
    std::optional<CScratchFolder> scratch;
    std::string folder; // what relative outputs and the document are relative to
    if (py::isinstance<py::dict>(recipe))
    {
      // The copy must be deep: the default image is written into the nested defaults dict, and a
      // shallow copy would share that dict with the caller and change it.
      py::dict root = py::module_::import("copy").attr("deepcopy")(recipe);
      if (!root.contains("document")) root["document"] = Path();
      // Anything that is not a dict counts as having no image, so a malformed recipe does not fail
      // here but goes on to the parser.
      const auto has_image = [](const py::handle& place)
      { return py::isinstance<py::dict>(place) && place.cast<py::dict>().contains("image"); };
      // An image in the defaults or in any one entry of groups or bake is enough to keep the
      // caller's own paths. Only when none of them names one is the private folder used.
      bool bImage = root.contains("defaults") && has_image(root["defaults"]);
      for (const char* list : {"groups", "bake"})
        if (root.contains(list) && py::isinstance<py::list>(root[list]))
          for (const py::handle& item : root[list].cast<py::list>())
            bImage = bImage || has_image(item);
      if (!bImage)
      {
        if (!root.contains("defaults")) root["defaults"] = py::dict();
        // Reaches the dict inside root itself, as casting a dict to a dict refers to the same
        // object. Defaults of another type are left as they are for the parser to judge.
        if (py::isinstance<py::dict>(root["defaults"]))
          root["defaults"].cast<py::dict>()["image"] = "{object}_{map}.png";
        scratch.emplace();
        // Replaces an out_dir the caller may have passed: with no image named, the outputs go to
        // the private folder and vanish when the call returns.
        paths.m_out_dir = scratch->File("");
      }
      // Going through JSON text puts a dict through a parser of recipe text, like a recipe file. A
      // value JSON cannot express raises Python's own TypeError from dumps.
      const std::string text = py::str(py::module_::import("json").attr("dumps")(root));
      folder = std::filesystem::current_path().string();
      if (!ParseBakeSetRecipe(text, folder, paths, set, reason))
        RaisePythonError(EPythonError::argument, reason);
    }
    else
    {
      // Taking the text of the object lets a pathlib.Path be passed as well as a string.
      const std::string path = py::str(recipe);
      folder = std::filesystem::path(path).parent_path().string();
      // The wording of the message decides the exception: a reason starting with "cannot read "
      // becomes a file error, all others an argument error. Changing that prefix in the reader
      // would change the type that scripts catch.
      if (!ReadBakeSetRecipe(path, paths, set, reason))
        RaisePythonError(reason.starts_with("cannot read ") ? EPythonError::file : EPythonError::argument,
                         reason);
    }
    // Both paths are made canonical before they are compared, so a relative path, one with ".." in
    // it or one through a symbolic link still matches the same document.
    std::error_code ec;
    if (std::filesystem::weakly_canonical(set.m_document, ec) !=
        std::filesystem::weakly_canonical(Path(), ec))
      RaisePythonError(EPythonError::argument,
                       "the recipe's document " + set.m_document + " is not this document (" + Path() + ")");
    // Only bad input becomes an argument error; a refusal with another code raises the general
    // error. Either way it happens before the first item has run.
    int refused_code = exit_success;
    if (std::string refused = CheckBakeSet(*m_doc, set, refused_code); !refused.empty())
      RaisePythonError(refused_code == exit_bad_input ? EPythonError::argument : EPythonError::error,
                       refused);

    // Used only to form the keys of the result, by comparing path texts. With base /out, the file
    // /out/sets/a.png gets the key "sets/a.png"; a file outside the base gets a key that begins
    // with "..".
    const std::filesystem::path base = paths.m_out_dir.empty() ? folder : paths.m_out_dir;
    CPythonRunResult total;
    py::dict arrays;
    // Every item finds the document as it was, as `velmora bake-set` runs them.
    const CDocumentState as_read(*m_doc);
    for (const CBakeSetItem& item : set.m_items)
    {
      CRunRequest request;
      if (item.m_kind == CBakeSetItem::EKind::bake)
        request = ObjectImageRequest(item.m_bake, "BakeTextures");
      else if (!MakeTransferRequest(item.m_transfer, request, reason))
        RaisePythonError(EPythonError::argument, item.m_path + ": " + reason);
      CPythonCommandRun run;
      run.m_command = request.m_command;
      run.m_select = request.m_select;
      run.m_bSelectAll = request.m_bSelectAll;
      run.m_threads = threads;
      run.m_prepare = request.m_prepare;
      if (!ReadRunAnswers(request, run.m_answers, reason))
        RaisePythonError(EPythonError::argument, item.m_path + ": " + reason);
      CInterruptCheck interrupt;
      CPythonRunResult result;
      {
        py::gil_scoped_release release;
        result = RunPythonCommand(*m_doc, run, interrupt.Hook());
      }
      // Restoring must come before the interrupt check, which may raise: after Ctrl-C in the
      // middle of an item the document is then still as it was read.
      as_read.Restore(*m_doc);
      interrupt.RaiseIfInterrupted();
      total.m_warnings.insert(total.m_warnings.end(), result.m_warnings.begin(), result.m_warnings.end());
      // Keeps the first failure only. If the second and fourth items fail, the code and message of
      // the second are raised after the loop, while the warnings of all items are collected.
      if (result.m_exit_code != exit_success && total.m_exit_code == exit_success)
      {
        total.m_exit_code = result.m_exit_code;
        total.m_error = result.m_error;
      }
      for (const CRhinoWrittenImage& image : result.m_images)
        arrays[py::str(std::filesystem::path(image.m_path).lexically_relative(base).string())] =
            ReadImageFileArray(image.m_path);
    }
    // Interrupts were dealt with after each item, so the report gets a fresh check that was never
    // hooked to a run. If an item failed, this call raises and the arrays gathered so far are
    // dropped.
    CInterruptCheck none;
    ReportPythonRun(total, none);
    return arrays;
  }

  void Save(const std::string& path)
  {
    std::string error;
    bool bSaved = false;
    {
      py::gil_scoped_release release;
      bSaved = PythonSaveDocument(*m_doc, path, error);
    }
    if (!bSaved) RaisePythonError(EPythonError::file, error);
  }

  // Takes the same path through Run as the image bakes, but returns nothing: the result is the
  // file. An empty list of objects selects the whole document.
  void ExportGltf(const std::string& path, const std::vector<std::string>& objects, const py::object& size,
                  bool bake_missing, const std::string& preview, int threads)
  {
    CPythonCommandRun run;
    run.m_command = "ExportBakedGltf";
    run.m_select = objects;
    run.m_bSelectAll = objects.empty();
    run.m_threads = threads;
    const auto [width, height] = ReadSize(size);
    run.m_answers.m_image_path = path;
    run.m_answers.m_width = width;
    run.m_answers.m_height = height;
    // The answers are keyed by the texts the command uses for its questions, so the keys here must
    // change together with the command's.
    run.m_answers.m_strings["Bake missing textures"] = bake_missing ? "Yes" : "No";
    run.m_answers.m_strings["Preview page"] = preview;
    run.m_outputs.push_back({path});
    // Without a preview its path is an empty text, which must not be announced as an output file.
    if (!preview.empty()) run.m_outputs.push_back({preview});
    Run(run);
  }

private:
  // The shared way to run one command for ObjectImage, Transfer and ExportGltf, raising on
  // failure. BakeSet has its own loop instead, because it must restore the document and carry on
  // after a failed item.
  CPythonRunResult Run(const CPythonCommandRun& run)
  {
    // Created before the GIL is released and used again after it is back, as is result; only the
    // run itself lies inside the block, since reporting may raise a Python exception.
    CInterruptCheck interrupt;
    CPythonRunResult result;
    {
      py::gil_scoped_release release;
      result = RunPythonCommand(*m_doc, run, interrupt.Hook());
    }
    ReportPythonRun(result, interrupt);
    return result;
  }

  // The sole owner of the document, which is freed together with the Python object that wraps this
  // class.
  std::unique_ptr<CRhinoDoc> m_doc;
};

// Bakes in three stages. With the GIL held, the arguments are read into plain options and
// pointers; without it, a temporary document is built from them and baked; with it back, errors
// are raised and the images become arrays. The order matters, because the middle stage must not
// touch Python objects.
py::dict TransferArrays(const py::object& low, const py::list& high, const std::vector<std::string>& maps,
                        const py::object& size, bool bFloat, int threads, const py::kwargs& kwargs)
{
  // Plain names, not a structured binding: the bake's lambda captures them.
  const std::pair<int, int> wh = ReadSize(size);
  const int width = wh.first, height = wh.second;
  if (maps.empty())
    RaisePythonError(EPythonError::argument, "bad maps: expected one or more of " + TransferMapNames());
  if (high.empty()) RaisePythonError(EPythonError::argument, "high: expected one or more meshes");
  const CPythonOptions options = ReadOptions(kwargs, python_option_transfer);
  std::vector<ETransferMap> kinds;
  for (const std::string& map : maps)
    kinds.push_back(MapRow(map).m_map);
  // Every option checked before any work.
  const CTransferOptions bake = TransferOptionsOf(options, kinds, false);
  // The low mesh is always entry 0 and high[i] is entry i + 1. The labels and the list of sources
  // in the bake both depend on this.
  std::vector<CArgumentMesh> meshes;
  meshes.push_back(ReadMeshTuple(low, true, "low"));
  for (std::size_t i = 0; i < high.size(); i++)
    meshes.push_back(ReadMeshTuple(high[i], false, "high[" + std::to_string(i) + "]"));
  // Finer than 8 bits, or dithered, a map goes through the file the program would write
  // (an .exr for float32, a 16-bit PNG, a dithered 8-bit PNG) so that the array is its values;
  // plain 8-bit maps come straight from the bitmap.
  const bool bFine = bFloat || bake.m_image.m_bits > 8;
  // With the default format the file is skipped. For example 16 bits goes through a .png, float32
  // through an .exr, and 8 bits with dithering through a .png as well.
  const bool bThroughFile = bFine || bake.m_image.m_bDither;
  std::optional<CScratchFolder> scratch;
  if (bThroughFile) scratch.emplace();
  // May be called only when bThroughFile is set, since scratch is empty otherwise. It is used
  // twice, to write map k during the bake and to read it back afterwards, so both must agree on
  // the index.
  const auto file_of = [&](std::size_t k) { return scratch->File(maps[k] + (bFloat ? ".exr" : ".png")); };

  // Placed after all argument checks, so a bad mesh tuple or option is reported without the
  // plug-in being loaded.
  LoadPlugIn();
  CInterruptCheck interrupt;
  CPythonRunResult result;
  // One slot per map, sized in advance so that the callback can fill them by index; the slots stay
  // empty when the maps go through files.
  std::vector<CRhinoDib> images(kinds.size());
  std::string error;
  {
    py::gil_scoped_release release;
    RunPythonWork(
        threads, interrupt.Hook(), result,
        [&]
        {
          // Lives only for this bake. It owns the objects added below, so the pointers in the list
          // are valid until the lambda returns and must not be kept longer.
          CRhinoDoc doc;
          std::vector<const CRhinoObject*> objects;
          for (std::size_t i = 0; i < meshes.size(); i++)
          {
            ON_Mesh mesh;
            const std::string label = i == 0 ? "low" : "high[" + std::to_string(i - 1) + "]";
            // On failure the message is expected to begin with the label, which is how it is
            // recognised as an argument error after the bake.
            if (!BuildArrayMesh(meshes[i].m_arrays, label, mesh, error)) return false;
            // Named by its label, so that the id map gives it the same colour in every call.
            std::unique_ptr<CRhinoObject> object = CRhinoObject::CreateMeshObject(std::move(mesh));
            ON_3dmObjectAttributes attributes = object->Attributes();
            attributes.m_name = ON_wString(label.c_str());
            object->SetAttributes(attributes);
            objects.push_back(doc.AddObject(std::move(object)));
          }
          // Skips the low mesh at the front. At least one source remains, as an empty high list
          // was refused at the start.
          const std::vector<const CRhinoObject*> sources(objects.begin() + 1, objects.end());
          // Counts finished maps. The callback ignores the map it is told about, so this relies on
          // the baker delivering the maps in the order of kinds; otherwise images would end up
          // under the wrong names.
          std::size_t next = 0;
          const auto done =
              [&](ETransferMap, const CTransferResult& transfer, CRhinoDib& bitmap, CRhinoFloatImage* values)
          {
            // Returns before the counter moves, so a failed map takes up no index, and its message
            // is kept in the shared error.
            if (!transfer.m_bDone)
            {
              error = transfer.m_error;
              return false;
            }
            const std::size_t k = next++;
            if (!bThroughFile)
            {
              // Takes the bitmap over instead of copying it, which the callback may do as it gets
              // a modifiable reference.
              images[k] = std::move(bitmap);
              return true;
            }
            return CRhinoFloatImage::WriteBake(file_of(k), bake.m_image.m_bits, bitmap, values, error);
          };
          const CTransferResult transfer = CTransferBaker(width, height, objects[0], sources, nullptr, bake)
                                               .BakeMaps(kinds, bThroughFile, done);
          // An error already set by the callback is more precise and is kept; the baker's own
          // message is used only when there is none.
          if (!transfer.m_bDone && error.empty()) error = transfer.m_error;
          return error.empty();
        });
  }
  // Tells bad input from a failed bake by the labels "low" and "high[i]" at the start of the
  // message. Any other message becomes a failed run and is raised by the report below.
  if (error.starts_with("low") || error.starts_with("high")) RaisePythonError(EPythonError::argument, error);
  if (!error.empty())
  {
    result.m_exit_code = exit_failed;
    result.m_error = error;
  }
  ReportPythonRun(result, interrupt);
  py::dict arrays;
  // Reached only when the report has not raised, so each map has its image. Files are read here
  // because the private folder is removed on return. Keys are the names as the caller wrote them.
  for (std::size_t k = 0; k < kinds.size(); k++)
    arrays[py::str(maps[k])] = bThroughFile ? ReadImageFileArray(file_of(k)) : DibArray(images[k]);
  return arrays;
}
} // namespace

// The name given here must equal the name of the built library, because Python looks for an
// initialisation function called PyInit_velmora when importing it.
PYBIND11_MODULE(velmora, m)
{
  m.doc() = "Velmora's texture baker from Python: documents, bakes, normal maps, transfers and glTF export, "
            "with images as numpy arrays (H, W, 3), top row first.";
  AddPythonErrors(m);
  m.attr("IMAGE_OPTIONS") = PythonOptionNames(python_option_image);
  m.attr("TRANSFER_OPTIONS") = PythonOptionNames(python_option_transfer);
  py::list map_names;
  for (const CTransferMapRow& row : TransferMaps())
    map_names.append(row.m_name);
  // Published as a tuple so that scripts cannot alter the list of names in place.
  m.attr("TRANSFER_MAPS") = py::tuple(map_names);

  // No constructor is bound, so calling Document(...) in Python raises a TypeError; an instance
  // comes from open instead.
  py::class_<CPythonDocument>(m, "Document", "A Velmora document, opened as `velmora` opens it.")
      .def_property_readonly("path", &CPythonDocument::Path, "The file the document was read from.")
      .def_property_readonly("objects", &CPythonDocument::Objects,
                             "The objects: dicts of name, id, kind ('mesh' or 'surface'), meshes, faces, "
                             "material (name, or None for the default) and uv_bounds ((umin, vmin), (umax, "
                             "vmax)) of the default meshes' texture coordinates, or None.")
      .def(
          "bake",
          [](CPythonDocument& doc, const std::string& object, const py::object& size,
             const std::optional<std::string>& image, int threads, const py::kwargs& kwargs)
          { return doc.ObjectImage("BakeTextures", object, size, image, threads, kwargs); },
          py::arg("object"), py::kw_only(), py::arg("size"), py::arg("image") = py::none(),
          py::arg("threads") = 0,
          "Bakes the object's diffuse appearance (BakeTextures, as `velmora bake`) and gives it a material "
          "that shows the image. Writes `image` when given, the format by its extension. Options: padding, "
          "samples, sample_at, bits, dither, seams, as the program's flags. Returns the image written, (H, "
          "W, 3) "
          "uint8 (uint16 for bits=16, float32 for an .exr image).")
      .def(
          "normal_map",
          [](CPythonDocument& doc, const std::string& object, const py::object& size,
             const std::optional<std::string>& image, int threads, const py::kwargs& kwargs)
          { return doc.ObjectImage("GenerateNormalMap", object, size, image, threads, kwargs); },
          py::arg("object"), py::kw_only(), py::arg("size"), py::arg("image") = py::none(),
          py::arg("threads") = 0, "The object's normal map (GenerateNormalMap, as `velmora normalmap`).")
      .def("transfer", &CPythonDocument::Transfer, py::kw_only(), py::arg("to"), py::arg("sources"),
           py::arg("maps"), py::arg("size"), py::arg("image") = py::none(), py::arg("images") = py::dict(),
           py::arg("threads") = 0,
           "Bakes the maps of the sources onto the target's texture space (TransferTextures, as `velmora "
           "transfer --map a,b,c`): one run and one ray scene for all the maps, which gives the target its "
           "material as the command does. `image` is the program's --image, a file name or a template with "
           "{object}, {map}, {size}; `images` maps a map name to its own file instead, one run per map. "
           "Options: front, rear, normal_y, rays, ao_distance, cage, and the image options padding, samples, "
           "sample_at, bits, dither. Returns {map: (H, W, 3) array}, as bake's.")
      .def("bake_set", &CPythonDocument::BakeSet, py::arg("recipe"), py::kw_only(),
           py::arg("out_dir") = py::none(), py::arg("allow_outside") = false, py::arg("threads") = 0,
           "Runs a bake-set recipe on this document as `velmora bake-set` runs it: `recipe` is a dict of the "
           "recipe file's fields (its document, when named, must be this one) or the path of a recipe file. "
           "Everything is checked before any work; each group, name-matched pair and bake runs as its verb, "
           "writing the files the recipe names (relative to `out_dir`, else the recipe's folder, or for a "
           "dict "
           "the working folder); a dict that names no image writes none of its own. Every item runs whatever "
           "fails before it, then the first failure is raised. Returns {output path relative to the output "
           "folder: (H, W, 3) array}.")
      .def("save", &CPythonDocument::Save, py::arg("path"), "Writes the document to `path` atomically.")
      .def(
          "export_gltf", &CPythonDocument::ExportGltf, py::arg("path"), py::kw_only(),
          py::arg("objects") = std::vector<std::string>(), py::arg("size") = py::make_tuple(256, 256),
          py::arg("bake_missing") = false, py::arg("preview") = "", py::arg("threads") = 0,
          "Writes the objects (all by default) as glTF (.glb, or .gltf with its .bin), as `velmora export`.");

  // Returning a unique_ptr hands ownership to Python, so the document lives as long as the script
  // holds a reference to it.
  m.def(
      "open", [](const std::string& path) { return std::make_unique<CPythonDocument>(path); },
      py::arg("path"),
      "Opens a Velmora document as the program does (the plug-in loaded). FileError with the program's "
      "message when it cannot be read.");
  // All arguments must be given by keyword. Those not listed here are gathered into kwargs and
  // read as transfer options, so an unknown name is judged by ReadOptions and not by the binding.
  m.def("transfer_arrays", &TransferArrays, py::kw_only(), py::arg("low"), py::arg("high"), py::arg("maps"),
        py::arg("size"), py::arg("float") = false, py::arg("threads") = 0,
        "Transfers from meshes held in arrays, without a document, building the ray scene once for all "
        "maps: low=(positions (N,3) float32, indices (F,3) uint32, uvs (N,2) float32[, normals (N,3)]), "
        "high=[(positions, indices[, normals]), ...]. C-contiguous float32/uint32 arrays are read in place "
        "(others converted once). Options: front, rear, normal_y, rays, ao_distance, padding, samples, "
        "sample_at, bits, dither. Returns {map: (H, W, 3) array}: uint8, uint16 for bits=16, float32 for "
        "float=True (the values the program's .exr holds); each equals the program's file for the same "
        "arguments.");
}
