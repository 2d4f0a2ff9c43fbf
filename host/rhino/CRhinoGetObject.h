#pragma once
// Getting input from the user: CRhinoGet holds the prompt and the result of the last get;
// CRhinoGetString asks for a line of text; CRhinoGetObject picks objects of the active document, taking
// pre-selected objects when allowed, else asking the application's user interface.

#include "host/opennurbs/ON_SimpleArray.h"
#include "host/opennurbs/ON_wString.h"
#include "host/rhino/CRhinoObjRef.h"

class CRhinoObject;

class CRhinoGet
{
public:
  enum result
  {
    no_result = 0, // nothing asked yet
    cancel = 1,    // the user cancelled (or no one could answer)
    nothing = 2,   // the user pressed enter without an answer
    option = 3,
    number = 4,
    string = 7,  // a line of text was given
    object = 12, // objects were picked
  };

  virtual ~CRhinoGet() = default;
  void SetCommandPrompt(const wchar_t* prompt) { m_prompt = prompt; }
  const ON_wString& CommandPrompt() const { return m_prompt; }
  result Result() const { return m_result; }

protected:
  ON_wString m_prompt;
  result m_result = no_result;
};

// Asks for a line of text through the application's user interface.
class CRhinoGetString : public CRhinoGet
{
public:
  // What an empty answer, or an interface that takes defaults, gives.
  void SetDefaultString(const wchar_t* text) { m_string = text; }
  // Returns and keeps the result: string (String() holds the answer) or cancel.
  result GetString();
  const ON_wString& String() const { return m_string; }

private:
  ON_wString m_string;
};

class CRhinoGetObject : public CRhinoGet
{
public:
  // With `bPreSelect`, objects selected in the active document before GetObjects are taken
  // when their count fits. `bIgnoreUnacceptablePreselectedObjects` is kept for callers'
  // sake; this host accepts every object kind.
  void EnablePreSelect(bool bPreSelect = true, bool bIgnoreUnacceptablePreselectedObjects = true);
  // Picks between `min` and `max` objects (max 0: no upper limit) of the active document.
  // Pre-selected objects whose count lies in that range are taken without asking (result
  // object); otherwise the user interface is asked. No active document: cancel. Returns
  // and keeps the result; the picked objects replace those of an earlier call.
  result GetObjects(int min, int max);

  int ObjectCount() const { return m_picked.Count(); }
  // The i-th picked object; an empty reference outside 0..ObjectCount()-1.
  CRhinoObjRef Object(int i) const;

private:
  bool m_bPreSelect = false;
  ON_SimpleArray<const CRhinoObject*> m_picked; // borrowed from the document
};
