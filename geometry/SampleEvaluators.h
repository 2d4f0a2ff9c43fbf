#pragma once
// The evaluators of the bakes' samples, one table for every bake (the colour bakes, the normal
// map and each map of the transfer): a row names what is evaluated at a covered sample, how a
// pixel's samples are averaged into its value, and the value of a pixel that no sample
// covered. Each bake picks its row here and keeps the row's arithmetic its own (the colour
// bake averages floats in linear light, the normal map sums double vectors and renormalises,
// the transfer sums floats).

#include <cassert>

// How a pixel's covered samples are averaged into its value.
enum class EMean
{
  plain,  // the mean of the values (occlusion, height)
  normal, // the mean vector, renormalised (the values are unit vectors, not yet encoded)
  colour, // the mean in linear light (sRGB-encoded colours)
  share,  // the sum over all the pixel's samples, covered or not (coverage: each hit adds 1)
  vote,   // the value most samples hold, ties to the first sample's (ids: never blended)
};

// What is evaluated at a covered sample.
enum class EEvaluator
{
  appearance,          // the channel's sources at the sample's point (colour bakes)
  face_normal,         // the flat normal of the sample's face (normal map)
  object_normal,       // the source's normal where the sample's ray hits, object space
  tangent_normal,      // the same in the target's tangent space
  transfer_appearance, // the source's appearance where the ray hits
  occlusion,           // the ambient occlusion where the ray hits
  height,              // the hit's distance from the target, scaled into the ray's range
  curvature,           // the source's mean curvature where the ray hits, as a grey level
  normal_divergence,   // the tangent-space normal map's divergence across texels, as a grey level
  uv_line,             // a texture-space edge drawn over the pixel
  position,            // the hit point, scaled into a box or raw
  opacity,             // 1 where the sample's ray hits a source
  id,                  // the flat colour of what the ray hits
  thickness,           // the mean distance inward to the next surface, over its reach
  bent_normal_tangent, // the mean escaping occlusion direction, the target's tangent space
  bent_normal_object,  // the same, object space
};

struct CEvaluatorRow
{
  EEvaluator m_evaluator;
  EMean m_mean;
  float m_uncovered[3]; // the value (0 .. 1, before quantising) of a pixel without a covered sample
};

inline constexpr CEvaluatorRow evaluator_rows[] = {
    {EEvaluator::appearance, EMean::colour, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::face_normal, EMean::normal, {0.5f, 0.5f, 0.5f}},
    {EEvaluator::object_normal, EMean::normal, {0.5f, 0.5f, 0.5f}},
    {EEvaluator::tangent_normal, EMean::normal, {0.5f, 0.5f, 1.0f}},
    {EEvaluator::transfer_appearance, EMean::colour, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::occlusion, EMean::plain, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::height, EMean::plain, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::curvature, EMean::plain, {0.5f, 0.5f, 0.5f}},
    {EEvaluator::normal_divergence, EMean::plain, {0.5f, 0.5f, 0.5f}},
    {EEvaluator::uv_line, EMean::plain, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::position, EMean::plain, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::opacity, EMean::share, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::id, EMean::vote, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::thickness, EMean::plain, {0.0f, 0.0f, 0.0f}},
    {EEvaluator::bent_normal_tangent, EMean::normal, {0.5f, 0.5f, 1.0f}},
    {EEvaluator::bent_normal_object, EMean::normal, {0.5f, 0.5f, 0.5f}},
};

// The row of `evaluator`; the first row for an evaluator without one (a fault: asserted).
constexpr const CEvaluatorRow& EvaluatorRow(EEvaluator evaluator)
{
  for (const CEvaluatorRow& row : evaluator_rows)
    if (row.m_evaluator == evaluator) return row;
  assert(!"an evaluator without a row");
  return evaluator_rows[0];
}
