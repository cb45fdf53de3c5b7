/*
 * Defines the constructors and destructor where Impl is complete, as unique_ptr needs to delete
 * it.
 */
#include "classic/classic_interface.h"

#include "classic/impl/impl.hpp"

classic_interface::classic_interface(const std::string& name) : impl(std::make_unique<Impl>(name, this)) {}

classic_interface::classic_interface() : impl(std::make_unique<Impl>(this)) {}

classic_interface::~classic_interface() = default;
