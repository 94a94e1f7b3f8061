dipper_file <- function() system.file("extdata", "dipper.txt", package = "obrantis")

test_that("the dipper m-array is the published one", {
  fit <- obrantis_convert(dipper_file())
  # Both sexes, both release states together: the birds released each year
  # and, of those, the numbers next caught in each later year.
  published <- rbind(
    c(22, 11, 2, 0, 0, 0, 0),
    c(60, NA, 24, 1, 0, 0, 0),
    c(78, NA, NA, 34, 2, 0, 0),
    c(80, NA, NA, NA, 45, 1, 2),
    c(88, NA, NA, NA, NA, 51, 0),
    c(98, NA, NA, NA, NA, NA, 52)
  )
  released <- rowSums(fit$released)[1:6]
  cells <- fit$marray$unmarked + fit$marray$marked
  expect_equal(unname(cbind(released, cells)), published)
  expect_identical(dimnames(cells), list(released = as.character(1:6), recaptured = as.character(2:7)))
  expect_identical(c(fit$periods, fit$records_read, fit$animals, fit$losses), c(7L, 32L, 294L, 0L))
  expect_identical(fit$status, 0L)
  expect_identical(fit$title, "EUROPEAN DIPPER 1981-1987, BOTH SEXES POOLED, 294 BIRDS")
})

test_that("a file, its lines and its bytes convert alike", {
  from_file <- obrantis_convert(dipper_file())
  lines <- readLines(dipper_file())
  expect_identical(obrantis_convert(text = lines), from_file)
  expect_identical(obrantis_convert(text = paste(lines, collapse = "\n")), from_file)
  expect_identical(obrantis_convert(text = read_bytes(dipper_file())), from_file)
  # No lines at all is an empty file, as the command line reads one.
  expect_identical(tryCatch(obrantis_convert(text = character()), error = function(e) e$result),
                   conversion_of(raw()))
})

test_that("losses and marked animals are tallied by state", {
  fit <- obrantis_convert(text = c(
    "FORMAT (3I1,I3)",
    "PRED=8",
    "PERIODS=3",
    "110  5",
    "112  2",
    "011  3 M",
    "100 -1"
  ))
  # The M record starts marked; the 2 and the negative count are losses at the last capture.
  expect_identical(unname(fit$released), matrix(c(7L, 0L, 0L, 0L, 10L, 3L), 3L))
  expect_identical(unname(fit$lost), matrix(c(1L, 0L, 0L, 0L, 0L, 2L), 3L))
  expect_identical(fit$marray$unmarked[1L, ], c(`2` = 7L, `3` = 0L))
  expect_identical(fit$marray$marked[2L, ], c(`2` = NA, `3` = 5L))
  expect_identical(c(fit$animals, fit$losses), c(11L, 3L))
})

test_that("a failure is an R error with the diagnostic, the status and what was converted", {
  error <- tryCatch(obrantis_convert(text = c("FORMAT (3I1,I3)", "110  5")), error = identity)
  expect_s3_class(error, "obrantis_error")
  expect_match(conditionMessage(error), "PERIODS")
  expect_identical(error$status, 2L)
  expect_identical(error$result$diagnostics, paste("obrantis:", conditionMessage(error)))
  expect_null(error$result$script)

  format_error <- tryCatch(obrantis_convert(text = c("FORMAT (3I1,I3)", "PERIODS=3", "1x0  5")), error = identity)
  expect_s3_class(format_error, "obrantis_error")
  expect_identical(format_error$status, 1L)
  expect_match(conditionMessage(format_error), "^input line 3: .*column 2")
  expect_identical(trimws(format_error$result$console, "right"),
                   c("INPUT:FORMAT (3I1,I3)", "INPUT:PERIODS=3", "INPUT:1X0  5", " format error:",
                     " format=(3I1,I3)", " format error"))
})

test_that("each warning of a conversion is an R warning, and the conversion goes on", {
  input <- c("FORMAT (3I1,I3,I2)", "PERIODS=3", "110  5")
  expect_warning(fit <- obrantis_convert(text = input), class = "obrantis_warning",
                 regexp = "5 integer fields")
  expect_identical(fit$status, 0L)
  expect_length(fit$warnings, 1L)
  expect_identical(fit$diagnostics, paste("obrantis: warning:", fit$warnings))
})

test_that("nothing is written but the file named", {
  folder <- tempfile("obrantis")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  old <- setwd(folder)
  on.exit(setwd(old), add = TRUE, after = FALSE)
  fit <- obrantis_convert(dipper_file())
  expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), character())

  write_script(fit, "dipper.out")
  expect_identical(list.files(folder), "dipper.out")
  expect_identical(read_bytes("dipper.out"), charToRaw(fit$script))
})

test_that("wrong arguments are refused, as obrantis_error, before anything is read", {
  cases <- list(
    list(function() obrantis_convert(), "give the path"),
    list(function() obrantis_convert(dipper_file(), text = "x"), "not both"),
    list(function() obrantis_convert(text = 1:3), "'text' must be"),
    list(function() obrantis_convert(c("a", "b")), "one file"),
    list(function() write_script(list(), tempfile()), "must be a conversion"),
    list(function() obrantis_import(dipper_file(), pool = NA), "'pool' must be"),
    list(function() obrantis_import(dipper_file(), shape = "csv"), "'shape' must be")
  )
  for (case in cases) expect_error(case[[1]](), class = "obrantis_error", regexp = case[[2]])
})

test_that("the m-array in long form and the totals of each period agree with the tables", {
  fit <- obrantis_convert(text = c("FORMAT (3I1,I3)", "PERIODS=3", "110  5", "112  2", "011  3 M", "100 -1"))
  long <- as.data.frame(fit)
  expect_identical(names(long), c("state", "released", "recaptured", "animals"))
  expect_identical(nrow(long), 6L)
  expect_type(long$animals, "integer")
  wide <- xtabs(animals ~ released + recaptured, long[long$state == "unmarked", ])
  expect_equal(unname(unclass(wide))[upper.tri(wide, diag = TRUE)],
               unname(fit$marray$unmarked)[upper.tri(wide, diag = TRUE)])
  totals <- summary(fit)
  expect_identical(totals$released, as.integer(rowSums(fit$released)))
  expect_identical(totals$lost, as.integer(rowSums(fit$lost)))
  expect_identical(sum(totals$recaptured), sum(long$animals))
})
