#pragma once
// File paths inside a document: stored relative to the document's folder when the file lies
// inside it, else absolute, and resolved against that folder on reading. Paths are UTF-8,
// as the operating system takes them; an empty file stays empty.

#include <filesystem>
#include <string>

// `file` as a normalized path: as it stands when absolute, else under `folder`.
inline std::string RhinoResolveInFolder(const std::string& folder, const std::string& file)
{
  if (file.empty()) return file;
  const std::filesystem::path p(file);
  return (p.is_absolute() ? p : std::filesystem::path(folder) / p).lexically_normal().string();
}

// `file` relative to `folder` (with "/" separators) when it lies inside it, else absolute; a
// relative `file` or `folder` is taken against the working folder, so that the stored
// path names the same file wherever the document is opened.
inline std::string RhinoRelativeToFolder(const std::string& folder, const std::string& file)
{
  if (file.empty()) return file;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec).lexically_normal();
  if (ec) return file;
  const std::filesystem::path base = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  if (ec) return absolute.string();
  const std::filesystem::path relative = absolute.lexically_relative(base.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return absolute.string();
  return relative.generic_string();
}

// `path` made absolute against the working folder and normalized (as it stands, normalized,
// when the working folder cannot be found).
inline std::string RhinoAbsolutePath(const std::string& path)
{
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// The folder of the absolute file path `absolute_path`.
inline std::string RhinoFolderOf(const std::string& absolute_path)
{
  return std::filesystem::path(absolute_path).parent_path().string();
}
