/*
 * Maps the progress of nested work onto one bar. BeginPhase picks the phase, InnerStart sets the
 * range of the reports to come, InnerPos turns a report into a bar position, and Show passes on
 * just the positions that move the bar forward, or the full Scale.
 */
#include "host/rhino/CRhinoProgressJob.h"

#include "host/rhino/CRhinoApp.h"
#include "host/rhino/IRhinoUserInterface.h"

#include <algorithm>
#include <cassert>

CRhinoProgressJob::CRhinoProgressJob(std::initializer_list<CPhase> phases) : m_phases(phases)
{
  assert(!m_phases.empty());
  for (const CPhase& phase : m_phases)
    m_total += std::max(phase.m_share, 0);
  RhinoApp().UserInterface().ProgressStart(0, Scale, m_phases.front().m_label);
  RhinoApp().SetProgressJob(this);
}

CRhinoProgressJob::~CRhinoProgressJob()
{
  // Detached first, so that no later report reaches a job being destroyed.
  RhinoApp().SetProgressJob(nullptr);
  RhinoApp().UserInterface().ProgressEnd();
}

void CRhinoProgressJob::BeginPhase(int index)
{
  assert(index >= 0 && index < static_cast<int>(m_phases.size()));
  m_phase = index;
  m_inner_lower = m_inner_upper = 0;
  RhinoApp().UserInterface().ProgressLabel(m_phases[index].m_label);
  InnerPos(0);
}

void CRhinoProgressJob::Done()
{
  Show(Scale);
}

void CRhinoProgressJob::InnerStart(int lower, int upper)
{
  m_inner_lower = lower;
  m_inner_upper = upper;
  InnerPos(lower);
}

void CRhinoProgressJob::InnerPos(int pos)
{
  if (m_total <= 0) return;
  int before = 0;
  for (int i = 0; i < m_phase; i++)
    before += std::max(m_phases[i].m_share, 0);
  // With shares 3 and 1, the second phase running and an inner range of 0 to 200, pos 50 gives (3
  // + 0.25 * 1) * 1000 / 4, cut to 812. An empty range counts as the phase's start.
  const double span = static_cast<double>(m_inner_upper) - m_inner_lower;
  const double fraction = span > 0.0 ? std::clamp((pos - m_inner_lower) / span, 0.0, 1.0) : 0.0;
  const double share = std::max(m_phases[m_phase].m_share, 0);
  // Short of the end until Done.
  Show(std::min(static_cast<int>((before + fraction * share) * Scale / m_total), Scale - 1));
}

void CRhinoProgressJob::Show(int position)
{
  if (position <= m_position && position != Scale) return;
  m_position = position;
  RhinoApp().UserInterface().ProgressPos(position);
}
