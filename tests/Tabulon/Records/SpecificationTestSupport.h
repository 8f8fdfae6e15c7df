// A specification on the stack of a test, with a Simple style unless a test asks otherwise.
#pragma once

#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include "RecordTestSupport.h"

#include <KyrPtr.h>

inline MObjPtr<ISpecificationStyle> MakeStyle(int type) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  return style;
}

// Specifications are reference-counted; a test holds the creation reference.
inline MObjPtr<CSpecification> NewSpecification() {
  MObjPtr<CSpecification> specification;
  specification.Attach(new CSpecification());
  return specification;
}

// Initialized first, so that GetStyle keeps the style the test gives.
inline MObjPtr<CSpecification> SpecificationWithStyle(int type = 0) {
  MObjPtr<CSpecification> specification = NewSpecification();
  specification->Initialize();
  specification->SetStyle(MakeStyle(type));
  return specification;
}

inline MObjPtr<ISpecificationStyle> StyleOf(CSpecification* specification) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(specification->GetStyle());
  return style;
}
