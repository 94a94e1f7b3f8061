ed_file <- function() system.file("extdata", "ed.inp", package = "obrantis")

test_that("the choices reach the import: code map, intervals, pooled counts", {
  input <- obrantis_import(text = c("1 1 0 3", "0 1 2 1", ". 1 1 2"), shape = "codes", count = 4,
                           codes = c("0" = "not caught", "1" = "caught", "2" = "lost", "." = "0"),
                           intervals = c(1, 2.5), title = "Pond")
  lines <- strsplit(unclass(input), "\n")[[1]]
  expect_identical(lines[[1]], "TITLE Pond")
  expect_true("INTERVALS=1,2.5" %in% lines)
  fit <- obrantis_convert(input)
  expect_identical(c(fit$animals, fit$losses), c(6L, 1L))

  pooled <- obrantis_convert(obrantis_import(ed_file(), pool = TRUE))
  expect_identical(pooled$marray, obrantis_convert(system.file("extdata", "dipper.txt", package = "obrantis"))$marray)
  expect_error(obrantis_import(ed_file(), codes = c("2" = "dead")), class = "obrantis_error", regexp = "\"lost\"")
  # Intervals go through as given, for the importer to refuse as it refuses the command line's.
  for (intervals in list(c(1, 1 / 3, 1), c(1, NA, 1), c(1, -1, 1))) {
    expect_error(obrantis_histories(data.frame(ch = c("0110", "0101")), intervals = intervals),
                 class = "obrantis_error", regexp = "interval 2 is")
  }
})

test_that("an import that needs a choice says how to choose in R, with the candidates as data", {
  error <- tryCatch(obrantis_import(ed_file()), error = identity)
  expect_s3_class(error, "obrantis_choice")
  expect_s3_class(error, "obrantis_error")
  expect_identical(error$status, 2L)
  expect_match(conditionMessage(error), "choose one with group = 1 or group = 2, or add them up with pool = TRUE",
               fixed = TRUE)
  expect_identical(error$choices[c("value", "animals")], data.frame(value = c("1", "2"), animals = c(141L, 153L)))

  codes <- tryCatch(obrantis_import(text = c("0120 1;", "0131 2;")), obrantis_choice = identity)
  expect_match(conditionMessage(codes), "codes = c(\"2\" = ?, \"3\" = ?)", fixed = TRUE)
  expect_identical(codes$choices$animals, c(1L, 1L))
})

test_that("files are read as the command line reads them, and every failure is an obrantis_error", {
  missing <- file.path(tempdir(), "none.txt")
  for (read in list(obrantis_import, obrantis_convert)) {
    error <- tryCatch(read(missing), error = identity)
    expect_s3_class(error, "obrantis_error")
    expect_identical(conditionMessage(error), paste0("cannot open ", missing, ": No such file or directory"))
    expect_s3_class(tryCatch(read(tempdir()), error = identity), "obrantis_error")
  }
  skip_on_os("windows")
  # A device is a stream: the import stops at the command line's longest line.
  expect_error(obrantis_import("/dev/zero"), class = "obrantis_error", regexp = "a line longer than 1048576 bytes")
  # A FIFO converts as the file written into it.
  fifo <- tempfile("obrantis-fifo")
  expect_identical(system2("mkfifo", fifo), 0L)
  on.exit(unlink(fifo))
  dipper_txt <- system.file("extdata", "dipper.txt", package = "obrantis")
  system2("sh", c("-c", shQuote(paste("cat", shQuote(dipper_txt), ">", shQuote(fifo)))), wait = FALSE)
  expect_identical(obrantis_convert(fifo)$script, obrantis_convert(dipper_txt)$script)
})

test_that("an imported file is written as it is, into a folder made for it", {
  input <- obrantis_import(ed_file(), group = 1)
  path <- file.path(tempfile("obrantis"), "made", "males.txt")
  on.exit(unlink(dirname(dirname(path)), recursive = TRUE))
  write_input(input, path)
  expect_identical(read_bytes(path), charToRaw(unclass(input)))
  expect_identical(obrantis_convert(path), obrantis_convert(input))
})
