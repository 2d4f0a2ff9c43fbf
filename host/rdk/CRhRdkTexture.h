#pragma once
// Texture contents and their evaluators. A texture has a mapping channel, a projection
// mode, its kind's parameters (rows of CRhRdkParameter) and a key integer that names its
// colours; it makes evaluators that colour points.

#include "host/opennurbs/ON_Point.h"
#include "host/rdk/CRhRdkColor.h"
#include "host/rdk/CRhRdkContent.h"
#include "host/rdk/CRhRdkParameter.h"

#include <memory>
#include <vector>

// Colours points of one texture. Made by CRhRdkTexture::NewTextureEvaluator with a copy of
// the texture's settings (and, for an image, the image read once), so it stays valid when
// the texture changes or goes away. Disposed of with DeleteThis, never with delete.
class IRhRdkTextureEvaluator
{
public:
  // The colour at `uvw`: a texture coordinate (u, v, w) or, for a texture in world
  // projection, a world point in model units. The derivatives and the context (may be
  // null) are accepted and not used by this kit's kinds. True with `colour` overwritten;
  // false with `colour` unchanged when the texture cannot colour the point (no image, a
  // coordinate that is not a finite number).
  virtual bool GetColor(const ON_3dPoint& uvw, const ON_3dVector& duvwdx, const ON_3dVector& duvwdy,
                        CRhRdkColor& colour, void* pvContext = nullptr) const = 0;
  virtual void DeleteThis() = 0;

protected:
  virtual ~IRhRdkTextureEvaluator() = default;
};

// An evaluator's owner: releases it with DeleteThis.
struct CRhRdkTextureEvaluatorDeleter
{
  void operator()(IRhRdkTextureEvaluator* evaluator) const { evaluator->DeleteThis(); }
};
using CRhRdkTextureEvaluatorPtr = std::unique_ptr<IRhRdkTextureEvaluator, CRhRdkTextureEvaluatorDeleter>;

class CRhRdkTexture : public CRhRdkContent
{
public:
  // Projection modes: where the texture is evaluated.
  enum projection_mode : int
  {
    mapping_channel_projection = 0,    // at the texture coordinate that the mapping channel gives
    texture_coordinate_projection = 1, // at the mesh's own texture coordinate
    world_projection = 2,              // at the world point
  };

  const wchar_t* Kind() const override { return L"texture"; }

  // The mapping channel id (1 unless set).
  int MappingChannel() const { return m_mapping_channel; }
  void SetMappingChannel(int channel) { m_mapping_channel = channel; }
  // One of `projection_mode`; the kind's default unless set.
  int ProjectionMode() const { return m_projection; }
  void SetProjectionMode(int mode) { m_projection = mode; }
  // "mapping-channel", "texture-coordinate" or "world" by mode (documents and listings);
  // null for another number.
  static const char* ProjectionName(int mode);

  // CRC-32 of everything that decides the texture's colours where it is baked: its type,
  // mapping channel, projection mode and parameters, and for each file parameter the
  // file's name, size and modification time (read now). Not the id or the name.
  unsigned int TextureKey() const;

  // A new evaluator of the current settings, owned by the caller (DeleteThis). Never null;
  // an image texture whose file cannot be read gives an evaluator that always fails.
  virtual IRhRdkTextureEvaluator* NewTextureEvaluator() const = 0;

  // The kind's parameter rows, pointing into this texture.
  virtual std::vector<CRhRdkParameter> Parameters() = 0;
  // The same rows for reading only.
  std::vector<CRhRdkParameter> ReadParameters() const
  {
    return const_cast<CRhRdkTexture*>(this)->Parameters();
  }

  std::string Description() const override;

protected:
  explicit CRhRdkTexture(int projection) : m_projection(projection) {}

private:
  int m_mapping_channel = 1;
  int m_projection;
};
