# Every failure of the package is an R error of class `obrantis_error`, every
# warning one of class `obrantis_warning`; a needed choice is an error of
# class `obrantis_choice` too, with its candidates as a data frame.

obrantis_condition <- function(message, type, call = NULL, class = NULL) {
  structure(class = c(class, paste0("obrantis_", type), type, "condition"),
            list(message = message, call = call))
}

# Stops with an `obrantis_error` whose message is `...` pasted; `fields`
# are added to the condition.
abort <- function(..., fields = list(), class = NULL) {
  condition <- obrantis_condition(paste0(...), "error", class = class)
  for (field in names(fields)) condition[[field]] <- fields[[field]]
  stop(condition)
}

caution <- function(...) warning(obrantis_condition(paste0(...), "warning"))

# How the importer's messages name its options in R: by the arguments of the
# package's functions, and a place in the data as a row (data frames) or a
# line (files).
option_words <- function(place) {
  c(group = "group", pool = "pool = TRUE", codes = "codes", history = "history", count = "count",
    counts = "counts", id = "id", occasion = "occasion", occasion_by = "by", date_order = "date_order",
    lost = "lost", title = "title", intervals = "intervals", shape = "shape", row = place)
}

# A column's name as R code: `sex`, or `my sex` in backquotes.
as_code_name <- function(name) {
  ifelse(make.names(name) == name, name, paste0("`", gsub("`", "\\`", name, fixed = TRUE), "`"))
}

quoted <- function(x) paste0("\"", gsub("\"", "\\\"", x, fixed = TRUE), "\"")

# How to answer a needed choice, in the package's arguments. `table`: the
# data were columns of a data frame, whose columns the answers name.
choice_answer <- function(choice, table) {
  values <- choice$candidates$value
  either <- function(answers) {
    if (length(answers) <= 2L) paste(answers, collapse = " or ")
    else paste0(paste(answers[-length(answers)], collapse = ", "), " or ", answers[length(answers)])
  }
  switch(choice$kind,
    count_column = if (isTRUE(choice$pool)) {
      paste0("choose one with ", either(paste0("group = ", values)), ", or add them up with pool = TRUE")
    } else {
      paste0("if it holds the animals of each row, name it with ", either(paste0("count = ", values)))
    },
    count_columns = paste0("say how many of the columns after the history are counts with ",
                           either(paste0("counts = ", values))),
    group_level = paste0("choose one with ",
                         either(paste0("group = c(", as_code_name(choice$subject), " = ", quoted(values), ")"))),
    code_meanings = paste0("say what each code means: codes = c(", paste0(quoted(values), " = ?", collapse = ", "),
                           "), where each ? is \"0\" (not caught), \"1\" (caught) or \"lost\" (caught, not released)"),
    history_columns = paste0("name them with ", either(paste0("history = ", vapply(values, history_answer, "",
                                                                                   table = table)))),
    capture_columns = paste0("name the animal's column with id and the occasion's with occasion: ",
                             either(choice$candidates$label)),
    date_order = paste0("say how the dates are written with ", either(paste0("date_order = ", quoted(values)))),
    paste0("choose one of: ", either(values))
  )
}

# A history choice as R code: columns 3-9 are `3:9` in a data frame, a name is quoted.
history_answer <- function(value, table) {
  if (table && grepl("^[0-9]+-[0-9]+$", value)) return(sub("-", ":", value))
  if (grepl("^[0-9]+$", value)) return(value)
  quoted(value)
}

# The candidates of a choice as a data frame, one row each.
choice_frame <- function(choice) {
  candidates <- choice$candidates
  data.frame(value = candidates$value, label = candidates$label, animals = as.integer(candidates$animals),
             lost = as.integer(candidates$lost), place = candidates$place, missing_mark = candidates$missing_mark,
             stringsAsFactors = FALSE)
}

# Signals an import's warnings, then stops on its failure: a needed choice
# as an `obrantis_choice` that words the answers in R.
finish_import_raw <- function(raw, table) {
  if (isTRUE(raw$interrupted)) stop(structure(class = c("interrupt", "condition"), list(message = "", call = NULL)))
  for (text in raw$warnings) warning(obrantis_condition(text, "warning"))
  if (isTRUE(raw$nul_dropped)) {
    caution("the import's output held NUL bytes, which R strings cannot hold: they were left out")
  }
  if (raw$status == 0L) return(invisible(raw))
  fields <- list(status = raw$status, summary = raw$summary, reading = reading_frame(raw$reading))
  if (!is.null(raw$choice)) {
    choice <- raw$choice
    fields <- c(fields, list(kind = choice$kind, subject = choice$subject, choices = choice_frame(choice)))
    abort(raw$failure, "\n", choice_answer(choice, table), fields = fields, class = "obrantis_choice")
  }
  abort(raw$failure, fields = fields)
}

# The reading of every column, as a data frame.
reading_frame <- function(reading) {
  if (is.null(reading)) return(NULL)
  columns <- reading$columns
  data.frame(column = columns$column, name = columns$name, role = columns$role, given = columns$given,
             why = columns$why, stringsAsFactors = FALSE)
}
