// One visitor made of several lambdas, for std::visit over the model's variants.
#pragma once

namespace quiverleaf {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

// Spelled out for compilers without aggregate deduction.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace quiverleaf
