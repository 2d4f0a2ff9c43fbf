/*
 * Binds the arguments shared by verbs that run one command on an object into an image file, then
 * copies them into a run request. Parsing fills the struct first; nothing is opened or converted
 * here, so the size and image options travel on unread.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

void AddObjectImageArguments(CLI::App& verb, CObjectImageArguments& args, bool bObjectRequired)
{
  verb.add_option("DOC", args.m_document, "The document file")->required();
  verb.add_option("OBJECT", args.m_object, "The object's name or id")->required(bObjectRequired);
  verb.add_option("--image", args.m_image,
                  "The image file to write (.png, .jpg, .bmp, .tga; .exr for half floats)")
      ->type_name("PATH")
      ->required();
  verb.add_option("--size", args.m_size, "The image size in pixels")->type_name("WxH")->required();
  AddImageOptionFlags(verb, args.m_options);
}

CRunRequest ObjectImageRequest(const CObjectImageArguments& args, const std::string& command)
{
  CRunRequest request;
  request.m_document = args.m_document;
  request.m_command = command;
  // Without OBJECT this is a list of one empty name, so such a caller must replace it.
  request.m_select = {args.m_object};
  request.m_image = args.m_image;
  request.m_size = args.m_size;
  request.m_image_flags = args.m_options;
  request.m_bCheckImageFormat = true;
  return request;
}
