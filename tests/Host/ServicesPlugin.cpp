// A test plug-in that uses the host's services the way the real plug-ins do: a command
// that asks the user and stores named data, a command that picks, a script function, an
// entity class whose objects store themselves, an event sink that vets a parameter, and
// a parser constant.
#include <KYRTypes.h>
#include <KyEntity.h>
#include <KyManagers.h>
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <kyrparser.h>

namespace {

// {5E4F0001-0000-4000-8000-00000000A001}
constexpr CLSID CLSID_FixtureEntity = {0x5E4F0001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x01}};
constexpr int kVettedParam = 777;

void TraceLine(const KyrStringW& text) { OutputDebugStringW(text + u"\n"); }

// An entity that keeps a text and a number, stored as one chunk.
class FixtureEntity final : public IKyEntity {
public:
  const GUID& getKindId() override { return CLSID_FixtureEntity; }
  const IID& getClassId() override { return CLSID_FixtureEntity; }
  HRESULT SaveData(IKyrStream* stream) override {
    HRESULT hr = stream->beginChunk(1, 0, 0);
    if (SUCCEEDED(hr))
      hr = stream->writeKyrString(m_text);
    if (SUCCEEDED(hr))
      hr = stream->writeInt(m_number);
    if (SUCCEEDED(hr))
      hr = stream->endChunk();
    return hr;
  }
  HRESULT LoadData(IKyrStream* stream, DWORD) override {
    WORD major = 0;
    HRESULT hr = stream->readChunk(&major, nullptr, nullptr);
    if (SUCCEEDED(hr) && major != 1)
      hr = E_FAIL;
    KyrStringW text;
    LONG number = 0;
    if (SUCCEEDED(hr))
      hr = stream->readKyrString(&text);
    if (SUCCEEDED(hr))
      hr = stream->readInt(&number);
    if (SUCCEEDED(hr))
      hr = stream->endReadChunk();
    if (SUCCEEDED(hr)) {
      m_text = text;
      m_number = number;
    }
    return hr;
  }

  KyrStringW m_text;
  LONG m_number = 0;
};

HRESULT CreateFixtureEntity(IUnknown** out) {
  FixtureEntity* entity = new FixtureEntity;
  *out = entity ? static_cast<IKyObject*>(entity) : nullptr;
  return S_OK;
}

// "fixcmd": asks whether to apply the argument's text; on yes keeps it as named data of
// the active document and adds an entity holding it.
void FixtureCommand(KYRVariant* argument) {
  const KyrStringW text = argument ? argument->ToString() : KyrStringW();
  const int answer = gpKyContext->askMessageBox(MB_YESNO | MB_ICONQUESTION, KyrStringW(u"Apply ") + text + u"?");
  if (answer != IDYES) {
    TraceLine(KyrStringW(u"fixcmd: declined ") + text);
    return;
  }
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  if (FAILED(gpKyDocManager->getActiveDocument(document)) || !document) {
    gpKyContext->showMessage(u"No document.", 2);
    return;
  }
  MComQIPtr<IKyrStream, &IID_IKyrStream> stream;
  kyrCreateStream(stream, 0);
  stream->writeKyrString(text);
  document->writeNamedData(u"FixtureData", stream, 1);

  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_FixtureEntity, 0);
  if (FixtureEntity* entity = dynamic_cast<FixtureEntity*>(object.GetInterfacePtr())) {
    entity->m_text = text;
    entity->m_number = text.GetLength();
    gpKyObjManager->addObject(entity);
  }
  TraceLine(KyrStringW(u"fixcmd: applied ") + text);
}

// The monitor of "fixpick": takes typed texts and keyword 2 ("Done").
class PickSink final : public IUniEntMonitorSink {
public:
  IEntityMonitor* monitor = nullptr;
  void OnMonitorInput(PickResult* pick, BYTE* accept) override {
    // Points below the X axis are refused while the cursor moves.
    if (pick && pick->m_pntPick.y < 0 && accept)
      *accept = 0;
  }
  bool OnMonitorCommand(int keyword, const WCHAR* text) override {
    KyrStringW line;
    line.Format(u"fixpick: command %d \"%s\"", keyword, text ? text : u"");
    TraceLine(line);
    // A text that is no number is ignored, as a prompt for a length ignores one.
    if (keyword == -1 && text && (text[0] < u'0' || text[0] > u'9'))
      return false;
    if (keyword == 2 || keyword == -1)
      monitor->breakInput();
    return true;
  }
};

// "fixpick": one point, printed.
void FixturePick(KYRVariant*) {
  IUnknown* input = nullptr;
  gpKyContext->createInput(&input);
  MObjPtr<IEntityMonitor> monitor;
  monitor = input;
  input->Release();
  PickSink sink;
  sink.monitor = monitor;
  PickOptions options;
  monitor->setSink(&sink, &options);
  monitor->setKeywords(640, u"1;1;2\nDone\nD");
  PickResult result;
  const HRESULT hr = monitor->getInput(u"Pick a point", 1, &result, 0, nullptr);
  KyrStringW line;
  line.Format(u"fixpick: %d at %g,%g,%g", static_cast<int>(hr), result.m_pntPick.x, result.m_pntPick.y,
              result.m_pntPick.z);
  TraceLine(line);
  // The picked geometry and object, when there are any.
  const KyrEntityGeometry& g = result.m_geometry;
  KyGeCircArc3d arc;
  KyGePoint3d a;
  KyGeVector3d v;
  double r = 0.0, r2 = 0.0;
  if (g.getArc(arc)) {
    a = arc.startPoint();
    line.Format(u"fixpick: arc centre %g,%g,%g radius %g from %g,%g,%g sweep %.1f normal %g,%g,%g", arc.center().x,
                arc.center().y, arc.center().z, arc.radius(), a.x, a.y, a.z,
                (arc.endAng() - arc.startAng()) * 180.0 / 3.14159265358979323846, arc.normal().x, arc.normal().y,
                arc.normal().z);
  } else if (g.getSphere(a, r))
    line.Format(u"fixpick: sphere centre %g,%g,%g radius %g", a.x, a.y, a.z, r);
  else if (g.getCylinder(a, v, r) || g.getCone(a, v, r, r2))
    line.Format(u"fixpick: %s base %g,%g,%g axis %g,%g,%g", g.getType() == KYRGEOM_CONE ? u"cone" : u"cylinder", a.x,
                a.y, a.z, v.x, v.y, v.z);
  else if (!g.isNull())
    line.Format(u"fixpick: geometry %d", g.getType());
  if (!g.isNull())
    TraceLine(line);
  const kyrWorkID picked = monitor->getPickedObject();
  if (!kyrIsNullWorkID(picked))
    TraceLine(KyrStringW(u"fixpick: picked ") + kyrWorkIDToString(picked));
}

// "FixtureFunction" (number, out text): asks to double the number; OK doubles it and
// writes "doubled" into the second argument (1), Cancel leaves both (2).
int FixtureFunction(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2)
    return 0;
  KyrStringW question;
  question.Format(u"Double %g?", args[0].m_dValue);
  if (gpKyContext->showMessageBox(question, MB_OKCANCEL) != IDOK)
    return 2;
  args[0].SetDouble(args[0].m_dValue * 2);
  args[1].SetText(u"doubled");
  return 1;
}

// Refuses values of parameter 777 above 100 and reports accepted ones.
class ParamSink final : public IKyEventsSink {
public:
  HRESULT OnParamChanging(IKyObject*, const int& key, DWORD, HRESULT* result, const KYRVariant& value) override {
    if (key != kVettedParam)
      return S_OK;
    if (value.GetInt() > 100) {
      *result = E_FAIL;
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT OnParamChanged(IKyObject*, const int& key, const KYRVariant& value) override {
    KyrStringW line;
    line.Format(u"fixture: parameter %d is %s", key, static_cast<const WCHAR*>(value.ToString()));
    TraceLine(line);
    return S_OK;
  }
};

ParamSink gParamSink;

} // namespace

extern "C" __declspec(dllexport) void KYRInit() {
  kyrCmd command(FixtureCommand, u"fixcmd", 0);
  gpKyContext->addCommand(&command);
  kyrCmd pick(FixturePick, u"fixpick", 0x10);
  gpKyContext->addCommand(&pick);
  RegisterParserFunction(FixtureFunction, u"FixtureFunction");
  gpKyObjManager->registerClass(CLSID_FixtureEntity, CreateFixtureEntity, u"Fixture", -1, u"FixtureEntity", 0);
  gpKyContext->addEventsSink(&gParamSink, 0, KyCoreGetModuleToken(0));
  if (const HMODULE parser = GetModuleHandleA("kyrparser.dll"))
    if (const auto create = reinterpret_cast<PFN_CreateIParser>(GetProcAddress(parser, "CreateIParser"))) {
      IKyParser* instance = nullptr;
      create(&instance);
      if (instance) {
        instance->defineConstant(u"FIXTURE_ANSWER", 42.0);
        instance->Release();
      }
    }
}

extern "C" __declspec(dllexport) void KYRUnInit() { gpKyContext->removeEventsSink(&gParamSink, 0); }
